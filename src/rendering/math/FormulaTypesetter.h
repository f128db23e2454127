#pragma once

#include "platform/Error.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace velmor {

// What one formula is typeset with. Sizes are in device-independent pixels; the image is
// drawn at `devicePixelRatio` device pixels per such pixel.
struct FormulaTypesetRequest {
    QString formula;          // TeX source without delimiters
    qreal fontSize = 15;      // the em of the formula
    QColor color = Qt::black;
    bool displayStyle = false; // false: the compact style of inline mathematics
    qreal inset = 0;          // empty margin added on every side of the formula
    qreal devicePixelRatio = 1;
};

// A typeset formula. The image holds the formula with the inset on every side; its baseline
// lies `descent + inset` above the image's lower edge, and in device-independent pixels the
// image is exactly `ascent + descent + 2 * inset` high.
struct TypesetFormula {
    QImage image;             // carries the request's device pixel ratio
    qreal ascent = 0;
    qreal descent = 0;

    // The image size in device-independent pixels.
    QSizeF size() const { return image.deviceIndependentSize(); }
};

// A formula that cannot be drawn: unknown macros, syntax errors, a typesetter that failed to
// start. Callers show the formula's source instead.
class FormulaTypesetError : public Error {
public:
    explicit FormulaTypesetError(QString message) : m_message(std::move(message)) {}
    QString localizedDescription() const override { return m_message; }

private:
    QString m_message;
};

// Turns TeX into an image. Lives on the GUI thread.
class FormulaTypesetter {
public:
    virtual ~FormulaTypesetter() = default;

    // Whether the first typeset call can start at once, without loading anything first.
    virtual bool isReady() const = 0;
    // Loads what the first typeset call would otherwise load. Throws FormulaTypesetError when
    // the typesetter cannot start; later calls then fail at once with the same error.
    virtual void prepare() = 0;
    // Throws FormulaTypesetError when the formula cannot be drawn.
    virtual TypesetFormula typeset(const FormulaTypesetRequest& request) = 0;
};

} // namespace velmor
