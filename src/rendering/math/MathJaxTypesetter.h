#pragma once

#include "rendering/math/FormulaTypesetter.h"

#include <QJSValue>

#include <chrono>
#include <memory>
#include <optional>

class QJSEngine;

namespace velmor {

// Typesets TeX with MathJax (TeX input, SVG output) running in one QJSEngine, and draws the
// SVG with QSvgRenderer. The script is bundled into the program as a resource at build time.
// GUI thread only; loading the script takes a noticeable moment, so the owner prepares it in
// idle time after start-up rather than on the first formula.
class MathJaxTypesetter final : public FormulaTypesetter {
public:
    // A formula longer than this is not typeset: its source is shown. Replies are outside
    // input, and a huge formula would hold the GUI thread.
    static constexpr int maxFormulaLength = 10000;
    // The largest image drawn, in device pixels (64 MB of pixel data).
    static constexpr qint64 maxImagePixels = 16LL * 1024 * 1024;
    // A formula whose typesetting runs longer than this is stopped and fails.
    static constexpr std::chrono::milliseconds defaultTimeLimit{3000};
    // Loading the script gets more room: it runs once, and a loaded machine is slow.
    static constexpr std::chrono::milliseconds loadTimeLimit{60000};

    // The resource that holds the bundled script.
    static QString defaultScriptPath();

    explicit MathJaxTypesetter(QString scriptPath = defaultScriptPath(),
                               std::chrono::milliseconds timeLimit = defaultTimeLimit);
    ~MathJaxTypesetter() override;

    bool isReady() const override;
    void prepare() override;
    TypesetFormula typeset(const FormulaTypesetRequest& request) override;

private:
    class Watchdog;

    QJSValue callGuarded(const QJSValueList& arguments);

    QString m_scriptPath;
    std::chrono::milliseconds m_timeLimit;
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<Watchdog> m_watchdog;
    QJSValue m_typeset;
    std::optional<QString> m_loadError;
};

} // namespace velmor
