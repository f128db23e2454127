#include "app/shell/TrackpadSwipe.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace velmor {

void TrackpadSwipeTracker::handle(Phase phase, double dx, double dy)
{
    switch (phase) {
    case Phase::began:
        m_isTracking = true;
        m_accumulatedDeltaX = 0;
        m_accumulatedDeltaY = 0;
        m_lockedDirection = LockedDirection::none;
        return;
    case Phase::changed: {
        if (!m_isTracking)
            return;
        m_accumulatedDeltaX += dx;
        m_accumulatedDeltaY += dy;
        if (m_lockedDirection == LockedDirection::none) {
            const double ax = std::abs(m_accumulatedDeltaX);
            const double ay = std::abs(m_accumulatedDeltaY);
            if (!(ax > deadZone || ay > deadZone))
                return;
            if (ay < ax && isHorizontalSwipeEnabled)
                m_lockedDirection = LockedDirection::horizontal;
            else if (ax < ay && isVerticalSwipeEnabled)
                m_lockedDirection = LockedDirection::vertical;
            else if (isHorizontalSwipeEnabled)
                m_lockedDirection = LockedDirection::horizontal;
            else if (isVerticalSwipeEnabled)
                m_lockedDirection = LockedDirection::vertical;
        }
        if (m_lockedDirection == LockedDirection::horizontal && onHorizontalOffsetChanged)
            onHorizontalOffsetChanged(m_accumulatedDeltaX);
        else if (m_lockedDirection == LockedDirection::vertical && onVerticalOffsetChanged)
            onVerticalOffsetChanged(m_accumulatedDeltaY);
        return;
    }
    case Phase::ended:
    case Phase::cancelled: {
        if (!m_isTracking)
            return;
        m_isTracking = false;
        std::optional<SwipeDirection> swipe;
        if (m_lockedDirection == LockedDirection::horizontal) {
            if (m_accumulatedDeltaX > swipeThreshold)
                swipe = SwipeDirection::right;
            else if (m_accumulatedDeltaX < -swipeThreshold)
                swipe = SwipeDirection::left;
        } else if (m_lockedDirection == LockedDirection::vertical) {
            if (m_accumulatedDeltaY > swipeThreshold)
                swipe = SwipeDirection::down;
            else if (m_accumulatedDeltaY < -swipeThreshold)
                swipe = SwipeDirection::up;
        }
        m_accumulatedDeltaX = 0;
        m_accumulatedDeltaY = 0;
        m_lockedDirection = LockedDirection::none;
        if (swipe) {
            if (onSwipe)
                onSwipe(*swipe);
        } else if (onSwipeCancelled) {
            onSwipeCancelled();
        }
        return;
    }
    case Phase::other:
        return;
    }
}

TrackpadSwipeView::TrackpadSwipeView(QWidget* content, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setContent(content);

    m_tracker.onHorizontalOffsetChanged = [this](double value) {
        later([this, value] {
            if (onHorizontalOffsetChanged)
                onHorizontalOffsetChanged(value);
        });
    };
    m_tracker.onVerticalOffsetChanged = [this](double value) {
        later([this, value] {
            if (onVerticalOffsetChanged)
                onVerticalOffsetChanged(value);
        });
    };
    m_tracker.onSwipe = [this](SwipeDirection direction) {
        later([this, direction] {
            const std::function<void()>* callback = nullptr;
            switch (direction) {
            case SwipeDirection::left:
                callback = &onSwipeLeft;
                break;
            case SwipeDirection::right:
                callback = &onSwipeRight;
                break;
            case SwipeDirection::up:
                callback = &onSwipeUp;
                break;
            case SwipeDirection::down:
                callback = &onSwipeDown;
                break;
            }
            if (callback && *callback)
                (*callback)();
        });
    };
    m_tracker.onSwipeCancelled = [this] {
        later([this] {
            if (onSwipeCancelled)
                onSwipeCancelled();
        });
    };
}

TrackpadSwipeView::~TrackpadSwipeView() = default;

void TrackpadSwipeView::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_content->removeEventFilter(this);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        // Scroll areas inside the content consume wheel events before they reach us: watch
        // the content and its children directly.
        content->installEventFilter(this);
        for (QWidget* child : content->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
}

void TrackpadSwipeView::later(std::function<void()> work)
{
    QPointer<TrackpadSwipeView> self(this);
    QTimer::singleShot(0, this, [self, work = std::move(work)] {
        if (self)
            work();
    });
}

bool TrackpadSwipeView::handleWheel(QWheelEvent* event)
{
    // Mouse wheels give no pixel deltas; they scroll as usual, as does everything while off.
    const bool precise = !event->pixelDelta().isNull() || event->phase() != Qt::NoScrollPhase;
    if (!isSwipeEnabled || !precise)
        return false;
    TrackpadSwipeTracker::Phase phase = TrackpadSwipeTracker::Phase::other;
    switch (event->phase()) {
    case Qt::ScrollBegin:
        phase = TrackpadSwipeTracker::Phase::began;
        break;
    case Qt::ScrollUpdate:
        phase = TrackpadSwipeTracker::Phase::changed;
        break;
    case Qt::ScrollEnd:
        phase = TrackpadSwipeTracker::Phase::ended;
        break;
    default: // momentum and phase-less events change nothing
        break;
    }
    m_tracker.handle(phase, event->pixelDelta().x(), event->pixelDelta().y());
    return true;
}

bool TrackpadSwipeView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded && watched == m_content) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    if (event->type() == QEvent::Wheel && handleWheel(static_cast<QWheelEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TrackpadSwipeView::wheelEvent(QWheelEvent* event)
{
    if (handleWheel(event)) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

} // namespace velmor
