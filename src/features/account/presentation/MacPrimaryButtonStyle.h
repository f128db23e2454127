#pragma once

#include <QPushButton>

class QPainter;

namespace velmor {

class ActivityIndicator;

// The look of the sign-in screen's submit buttons: white on a blue-to-purple gradient in a
// rounded rectangle (radius 8), the gradient at 0.8 opacity while pressed or loading. It does
// not read whether the button is enabled.
struct MacPrimaryButtonStyle {
    bool isLoading = false;

    void drawBackground(QPainter& painter, const QRectF& rect, bool isPressed) const;
};

// A full-width button in that style. While loading it shows a white spinner in place of its title.
class MacPrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit MacPrimaryButton(const QString& title, QWidget* parent = nullptr);

    bool isLoading() const { return m_style.isLoading; }
    void setLoading(bool loading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MacPrimaryButtonStyle m_style;
    ActivityIndicator* m_spinner;
};

} // namespace velmor
