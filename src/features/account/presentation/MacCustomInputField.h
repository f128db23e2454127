#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;

namespace velmor {

// The frame of every input row of the sign-in screen: a symbol and a borderless field, with 10
// points of padding, on the text-background colour inside a rounded rectangle (radius 8) stroked
// with a thin separator line. It has no state: no change on focus and no error colour.
class MacCustomInputField : public QFrame {
    Q_OBJECT
public:
    // Takes the field as a child.
    MacCustomInputField(const QString& symbolName, QLineEdit* field, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSymbol();

    QString m_symbolName;
    QLabel* m_symbol;
    QLineEdit* m_field;
};

} // namespace velmor
