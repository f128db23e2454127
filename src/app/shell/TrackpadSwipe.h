#pragma once

#include <QWidget>

#include <functional>

class QWheelEvent;

namespace velmor {

enum class SwipeDirection { left, right, up, down };

// Turns the scroll deltas of one two-finger gesture into a swipe. While the fingers move it
// reports the running offset along one locked axis (locked once the movement leaves a 10-point
// dead zone); when they lift it reports a swipe if the offset passed the threshold (strictly),
// or a cancellation otherwise. Never both.
class TrackpadSwipeTracker {
public:
    enum class Phase { began, changed, ended, cancelled, other };
    enum class LockedDirection { none, horizontal, vertical };

    static constexpr double deadZone = 10.0;

    std::function<void(double)> onHorizontalOffsetChanged;
    std::function<void(double)> onVerticalOffsetChanged;
    std::function<void(SwipeDirection)> onSwipe;
    std::function<void()> onSwipeCancelled;

    bool isHorizontalSwipeEnabled = true;
    bool isVerticalSwipeEnabled = true;
    double swipeThreshold = 60.0;

    void handle(Phase phase, double dx, double dy);

    bool isTracking() const { return m_isTracking; }
    LockedDirection lockedDirection() const { return m_lockedDirection; }

private:
    double m_accumulatedDeltaX = 0;
    double m_accumulatedDeltaY = 0;
    bool m_isTracking = false;
    LockedDirection m_lockedDirection = LockedDirection::none;
};

// Hosts one content widget and reads two-finger trackpad scrolling over it as swipes. Mouse
// wheels (no pixel deltas), momentum after the fingers lift and every event while swiping is
// off scroll as usual. The callbacks run later on the GUI thread, never inside event handling;
// nothing resets the offsets when a gesture ends, so the owner sets them back.
class TrackpadSwipeView : public QWidget {
    Q_OBJECT
public:
    explicit TrackpadSwipeView(QWidget* content, QWidget* parent = nullptr);
    ~TrackpadSwipeView() override;

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    bool isSwipeEnabled = true;
    void setHorizontalEnabled(bool enabled) { m_tracker.isHorizontalSwipeEnabled = enabled; }
    void setVerticalEnabled(bool enabled) { m_tracker.isVerticalSwipeEnabled = enabled; }
    void setThreshold(double threshold) { m_tracker.swipeThreshold = threshold; }

    std::function<void(double)> onHorizontalOffsetChanged;
    std::function<void(double)> onVerticalOffsetChanged;
    std::function<void()> onSwipeLeft, onSwipeRight, onSwipeUp, onSwipeDown;
    std::function<void()> onSwipeCancelled;

    // Whether the wheel event was read as part of a swipe (and consumed).
    bool handleWheel(QWheelEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void later(std::function<void()> work);

    QWidget* m_content = nullptr;
    TrackpadSwipeTracker m_tracker;
};

} // namespace velmor
