#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QTemporaryDir;
class QWidget;

namespace velmor {

// One file the user can drag out of a view. Its bytes are made only when a drag starts.
struct DraggableFile {
    using Completion = std::function<void(std::optional<QByteArray>)>;
    using DataProvider = std::function<void(Completion)>;

    QString fileName;    // offered to the receiver, extension included
    QString contentType; // MIME type name
    QImage previewImage; // null: a generated badge
    DataProvider dataProvider;

    static DraggableFile withData(QString fileName, QString contentType, QImage preview,
                                  std::function<std::optional<QByteArray>()> makeData);
    static DraggableFile png(const QString& baseName, const QImage& image);
    // `compressionFactor` from 0 (smallest) to 1 (best).
    static DraggableFile jpeg(const QString& baseName, const QImage& image, double compressionFactor);
};

std::optional<QByteArray> pngData(const QImage& image);
std::optional<QByteArray> jpegData(const QImage& image, double compressionFactor);

// Why one file of a drag could not be offered.
struct FilePromiseError {
    QString domain = QStringLiteral("MultiFileDrag");
    int code = -1; // -1: no bytes; -2: the drag was gone; other: writing failed
    QString description;
};

// The name a file gets in the drag's folder: only the last path component of `fileName`, with
// control characters removed; "file" when nothing usable remains. A name from a message never
// leaves the folder.
QString safeDragFileName(const QString& fileName);

// Writes each file's bytes into `folder` (names made unique) and gives the written paths; a file
// without bytes, or that cannot be written, is reported and left out.
struct PreparedDrag {
    QStringList paths;
    QList<FilePromiseError> failures;
};
PreparedDrag prepareDragFiles(const QList<DraggableFile>& files, const QString& folder, int waitMs = 10'000);

// Watches the mouse over `view` without taking a click from it, and starts dragging the files
// `filesProvider` gives once a press inside the view has moved 4 points. The files are written
// to a fresh temporary folder per drag (kept until the next drag) and offered as file URLs; the
// drag copies only, and in-app drop targets should refuse drags that `isOutgoingFileDrag`.
class MultiFileDragOverlay : public QObject {
    Q_OBJECT
public:
    using FilesProvider = std::function<QList<DraggableFile>()>;
    using DragStarter = std::function<void(const QList<DraggableFile>& files, QPoint point)>;

    static constexpr double dragThreshold = 4.0;

    MultiFileDragOverlay(QWidget* view, FilesProvider filesProvider);
    ~MultiFileDragOverlay() override;

    void setFilesProvider(FilesProvider provider) { m_filesProvider = std::move(provider); }
    // Tests replace the system drag.
    void setDragStarter(DragStarter starter) { m_dragStarter = std::move(starter); }

    enum class MouseAction { press, move, release };
    // One mouse event at `point` in the view's coordinates.
    void handleMouse(MouseAction action, QPointF point);
    bool hasStartedDrag() const { return m_hasStartedDrag; }

    static QList<QRect> dragItemFrames(QPoint point, int count);
    static QImage makeFallbackDragImage(const QString& fileName);
    static bool isOutgoingFileDrag(const QMimeData* data);

signals:
    void promiseFailed(const velmor::FilePromiseError& error);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startDrag(const QList<DraggableFile>& files, QPoint point);
    void clearTracking();

    QPointer<QWidget> m_view;
    FilesProvider m_filesProvider;
    DragStarter m_dragStarter;
    std::optional<QPointF> m_mouseDownLocation;
    bool m_hasStartedDrag = false;
    std::unique_ptr<QTemporaryDir> m_dragFolder;
};

} // namespace velmor
