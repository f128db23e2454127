#include "app/shell/MultiFileDrag.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace velmor {

namespace {

const QString outgoingMarker = QStringLiteral("application/x-velmor-outgoing-files");

std::optional<QByteArray> encoded(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return std::nullopt;
    return bytes;
}

QString uniquePath(const QDir& folder, const QString& name)
{
    QString candidate = folder.filePath(name);
    if (!QFileInfo::exists(candidate))
        return candidate;
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    for (int n = 2;; ++n) {
        candidate = folder.filePath(QStringLiteral("%1 %2%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

DraggableFile DraggableFile::withData(QString fileName, QString contentType, QImage preview,
                                      std::function<std::optional<QByteArray>()> makeData)
{
    return {std::move(fileName), std::move(contentType), std::move(preview),
            [makeData = std::move(makeData)](Completion completion) {
                completion(makeData ? makeData() : std::nullopt);
            }};
}

DraggableFile DraggableFile::png(const QString& baseName, const QImage& image)
{
    return withData(baseName + QStringLiteral(".png"), QStringLiteral("image/png"), image,
                    [image] { return pngData(image); });
}

DraggableFile DraggableFile::jpeg(const QString& baseName, const QImage& image, double compressionFactor)
{
    return withData(baseName + QStringLiteral(".jpg"), QStringLiteral("image/jpeg"), image,
                    [image, compressionFactor] { return jpegData(image, compressionFactor); });
}

std::optional<QByteArray> pngData(const QImage& image)
{
    return encoded(image, "PNG", -1);
}

std::optional<QByteArray> jpegData(const QImage& image, double compressionFactor)
{
    const int quality = int(std::lround(std::clamp(compressionFactor, 0.0, 1.0) * 100.0));
    return encoded(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_RGB32) : image, "JPEG", quality);
}

QString safeDragFileName(const QString& fileName)
{
    QString name = fileName;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    QString clean;
    for (const QChar c : name) {
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        return QStringLiteral("file");
    return clean;
}

PreparedDrag prepareDragFiles(const QList<DraggableFile>& files, const QString& folder, int waitMs)
{
    PreparedDrag prepared;
    const QDir dir(folder);
    for (const DraggableFile& file : files) {
        // Providers may answer later: wait for each (bounded) before the drag needs its files.
        auto result = std::make_shared<std::optional<std::optional<QByteArray>>>();
        if (file.dataProvider)
            file.dataProvider([result](std::optional<QByteArray> bytes) { *result = std::move(bytes); });
        else
            *result = std::optional<QByteArray>();
        const QDeadlineTimer deadline(waitMs);
        while (!result->has_value() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        const std::optional<QByteArray> bytes = result->value_or(std::nullopt);
        if (!bytes) {
            prepared.failures.append({QStringLiteral("MultiFileDrag"), -1,
                                      QStringLiteral("无法生成文件数据: ") + file.fileName});
            continue;
        }
        const QString path = uniquePath(dir, safeDragFileName(file.fileName));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(*bytes) != bytes->size()) {
            prepared.failures.append({QStringLiteral("MultiFileDrag"), int(out.error()), out.errorString()});
            out.remove();
            continue;
        }
        prepared.paths.append(path);
    }
    return prepared;
}

MultiFileDragOverlay::MultiFileDragOverlay(QWidget* view, FilesProvider filesProvider)
    : QObject(view)
    , m_view(view)
    , m_filesProvider(std::move(filesProvider))
{
    m_dragStarter = [this](const QList<DraggableFile>& files, QPoint point) { startDrag(files, point); };
    qApp->installEventFilter(this);
}

MultiFileDragOverlay::~MultiFileDragOverlay()
{
    qApp->removeEventFilter(this);
}

void MultiFileDragOverlay::clearTracking()
{
    m_mouseDownLocation.reset();
    m_hasStartedDrag = false;
}

void MultiFileDragOverlay::handleMouse(MouseAction action, QPointF point)
{
    const bool inside = m_view && QRectF(m_view->rect()).contains(point);
    if (!inside) {
        if (action == MouseAction::release)
            clearTracking();
        return;
    }
    switch (action) {
    case MouseAction::press:
        m_mouseDownLocation = point;
        m_hasStartedDrag = false;
        break;
    case MouseAction::release:
        clearTracking();
        break;
    case MouseAction::move:
        if (m_mouseDownLocation && !m_hasStartedDrag) {
            const QPointF delta = point - *m_mouseDownLocation;
            if (std::hypot(delta.x(), delta.y()) >= dragThreshold) {
                m_hasStartedDrag = true;
                const QPoint down = m_mouseDownLocation->toPoint();
                if (!m_filesProvider)
                    return;
                const QList<DraggableFile> files = m_filesProvider();
                if (files.isEmpty())
                    return;
                if (m_dragStarter)
                    m_dragStarter(files, down);
            }
        }
        break;
    }
}

bool MultiFileDragOverlay::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)
        && m_view && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool leftButton = type == QEvent::MouseMove ? bool(mouse->buttons() & Qt::LeftButton)
                                                           : mouse->button() == Qt::LeftButton;
        if (leftButton && widget->window() == m_view->window()) {
            const QPointF local = m_view->mapFromGlobal(mouse->globalPosition());
            const MouseAction action = type == QEvent::MouseButtonPress ? MouseAction::press
                : type == QEvent::MouseMove                             ? MouseAction::move
                                                                        : MouseAction::release;
            handleMouse(action, local);
        }
    }
    // Never swallowed: the view beneath keeps its own click handling.
    return QObject::eventFilter(watched, event);
}

QList<QRect> MultiFileDragOverlay::dragItemFrames(QPoint point, int count)
{
    QList<QRect> frames;
    for (int i = 0; i < count; ++i)
        frames.append(QRect(point.x() - 32 + 10 * i, point.y() - 32 + 10 * i, 64, 64));
    return frames;
}

QImage MultiFileDragOverlay::makeFallbackDragImage(const QString& fileName)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128, 77), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 4, 4);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Qt::darkGray);
    painter.drawText(QRect(0, 0, 64, 64), Qt::AlignCenter, QFileInfo(fileName).suffix().toUpper());
    painter.end();
    return image;
}

bool MultiFileDragOverlay::isOutgoingFileDrag(const QMimeData* data)
{
    return data && data->hasFormat(outgoingMarker);
}

void MultiFileDragOverlay::startDrag(const QList<DraggableFile>& files, QPoint point)
{
    if (!m_view)
        return;
    m_dragFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmor-drag-XXXXXX"));
    if (!m_dragFolder->isValid())
        return;
    const PreparedDrag prepared = prepareDragFiles(files, m_dragFolder->path());
    for (const FilePromiseError& failure : prepared.failures)
        emit promiseFailed(failure);
    if (prepared.paths.isEmpty() || !m_view)
        return;

    QList<QUrl> urls;
    for (const QString& path : prepared.paths)
        urls.append(QUrl::fromLocalFile(path));
    auto* mime = new QMimeData();
    mime->setUrls(urls);
    mime->setData(outgoingMarker, QByteArray());

    // One picture of the fanned-out items, each 10 points further down and right.
    const QList<QRect> frames = dragItemFrames(QPoint(32, 32), int(files.size()));
    const QRect bounds = frames.isEmpty() ? QRect(0, 0, 64, 64) : frames.first().united(frames.last());
    QPixmap picture(bounds.size());
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        for (int i = 0; i < frames.size(); ++i) {
            const QImage& preview = files[i].previewImage;
            const QImage shown = preview.isNull() ? makeFallbackDragImage(files[i].fileName)
                                                  : preview.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            const QRect frame = frames[i].translated(-bounds.topLeft());
            painter.drawImage(frame.topLeft() + QPoint((64 - shown.width()) / 2, (64 - shown.height()) / 2), shown);
        }
    }

    auto* drag = new QDrag(m_view);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(32, 32));
    Q_UNUSED(point);
    drag->exec(Qt::CopyAction);
    clearTracking();
}

} // namespace velmor
