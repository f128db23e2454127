#pragma once

#include <QObject>
#include <QSizeF>

namespace velmor {

// The size of the main window's content, published for layout. Made once by the application
// entry and handed to the views; written and read on the GUI thread.
class SysConfig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QSizeF geometrySize READ geometrySize WRITE setGeometrySize NOTIFY geometrySizeChanged)
public:
    explicit SysConfig(QObject* parent = nullptr) : QObject(parent) {}

    QSizeF geometrySize() const { return m_geometrySize; }
    void setGeometrySize(QSizeF size)
    {
        if (size == m_geometrySize)
            return;
        m_geometrySize = size;
        emit geometrySizeChanged(size);
    }

signals:
    void geometrySizeChanged(QSizeF size);

private:
    QSizeF m_geometrySize{0, 0};
};

} // namespace velmor
