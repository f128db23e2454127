#include "app/shell/AuxiliaryWindow.h"
#include "app/shell/LiquidGlassEffect.h"
#include "app/shell/MultiFileDrag.h"
#include "app/shell/TrackpadSwipe.h"
#include "support/LoopbackServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using Phase = TrackpadSwipeTracker::Phase;

// What one gesture reported.
struct Report {
    std::vector<SwipeDirection> swipes;
    int cancellations = 0;
    std::vector<double> horizontal, vertical;
};

Report run(TrackpadSwipeTracker& tracker, const std::vector<std::pair<double, double>>& moves)
{
    Report report;
    tracker.onSwipe = [&](SwipeDirection d) { report.swipes.push_back(d); };
    tracker.onSwipeCancelled = [&] { ++report.cancellations; };
    tracker.onHorizontalOffsetChanged = [&](double v) { report.horizontal.push_back(v); };
    tracker.onVerticalOffsetChanged = [&](double v) { report.vertical.push_back(v); };
    tracker.handle(Phase::began, 0, 0);
    for (const auto& [dx, dy] : moves)
        tracker.handle(Phase::changed, dx, dy);
    tracker.handle(Phase::ended, 0, 0);
    return report;
}

TEST(TrackpadSwipes, ThresholdIsStrictAndTheAxisLocksPastTheDeadZone)
{
    const struct {
        const char* name;
        bool horizontal, vertical;
        std::vector<std::pair<double, double>> moves;
        std::optional<SwipeDirection> swipe;
    } cases[] = {
        {"61 right", true, true, {{20, 0}, {41, 0}}, SwipeDirection::right},
        {"exactly 60", true, true, {{20, 0}, {40, 0}}, std::nullopt},
        {"61 left", true, true, {{-30, 0}, {-31, 0}}, SwipeDirection::left},
        {"down", true, true, {{0, 30}, {0, 40}}, SwipeDirection::down},
        {"up", true, true, {{0, -30}, {0, -40}}, SwipeDirection::up},
        {"dead zone only", true, true, {{5, 5}, {4, -3}}, std::nullopt},
        {"vertical off locks horizontal", true, false, {{3, 20}, {70, 0}}, SwipeDirection::right},
        {"both axes off", false, false, {{100, 0}}, std::nullopt},
        {"locked horizontal ignores vertical travel", true, true, {{15, 0}, {0, 200}}, std::nullopt},
    };
    for (const auto& c : cases) {
        TrackpadSwipeTracker tracker;
        tracker.isHorizontalSwipeEnabled = c.horizontal;
        tracker.isVerticalSwipeEnabled = c.vertical;
        const Report report = run(tracker, c.moves);
        if (c.swipe) {
            EXPECT_EQ(report.swipes, std::vector<SwipeDirection>{*c.swipe}) << c.name;
            EXPECT_EQ(report.cancellations, 0) << c.name;
        } else {
            EXPECT_TRUE(report.swipes.empty()) << c.name;
            EXPECT_EQ(report.cancellations, 1) << c.name;
        }
        EXPECT_FALSE(tracker.isTracking()) << c.name;
    }
}

TEST(TrackpadSwipes, OffsetsStartWhenTheAxisLocksAndMomentumChangesNothing)
{
    TrackpadSwipeTracker tracker;
    const Report dead = run(tracker, {{5, 0}, {4, 0}});
    EXPECT_TRUE(dead.horizontal.empty() && dead.vertical.empty());

    const Report locked = run(tracker, {{8, 0}, {8, 1}, {10, 0}});
    EXPECT_EQ(locked.horizontal, (std::vector<double>{16, 26}));
    EXPECT_TRUE(locked.vertical.empty());

    Report after;
    tracker.onSwipeCancelled = [&] { ++after.cancellations; };
    tracker.handle(Phase::changed, 100, 0); // not tracking any more
    tracker.handle(Phase::other, 100, 0);
    tracker.handle(Phase::ended, 0, 0);
    EXPECT_EQ(after.cancellations, 0);
}

TEST(FileDrags, ThresholdStartsExactlyOneDragPerPress)
{
    QWidget view;
    view.resize(200, 200);
    int drags = 0;
    int asked = 0;
    MultiFileDragOverlay overlay(&view, [&] {
        ++asked;
        return QList<DraggableFile>{DraggableFile::withData("a.txt", "text/plain", {}, [] { return QByteArray("a"); })};
    });
    QPoint startedAt;
    overlay.setDragStarter([&](const QList<DraggableFile>&, QPoint point) {
        ++drags;
        startedAt = point;
    });
    using A = MultiFileDragOverlay::MouseAction;

    overlay.handleMouse(A::press, {50, 50});
    overlay.handleMouse(A::move, {53, 50});
    overlay.handleMouse(A::release, {53, 50});
    EXPECT_EQ(drags, 0) << "3 points is a click";
    EXPECT_EQ(asked, 0) << "files are asked for only when a drag starts";

    overlay.handleMouse(A::press, {50, 50});
    overlay.handleMouse(A::move, {52.5, 52.5}); // 3.5 diagonally
    overlay.handleMouse(A::move, {53, 53});     // 4.2 diagonally
    overlay.handleMouse(A::move, {90, 90});
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(startedAt, QPoint(50, 50));
    overlay.handleMouse(A::release, {90, 90});

    overlay.handleMouse(A::press, {195, 100});
    overlay.handleMouse(A::move, {210, 100}); // left the view first
    EXPECT_EQ(drags, 1);
}

TEST(FileDrags, ItemsFanOutAndFilesStayInTheDragFolder)
{
    const QList<QRect> frames = MultiFileDragOverlay::dragItemFrames({100, 100}, 3);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0], QRect(68, 68, 64, 64));
    EXPECT_EQ(frames[2].topLeft() - frames[0].topLeft(), QPoint(20, 20));

    const struct {
        QString given, safe;
    } names[] = {{"photo.png", "photo.png"}, {"../../etc/passwd", "passwd"}, {"a\\b\\c.jpg", "c.jpg"},
                 {"..", "file"},             {"", "file"},               {QStringLiteral("x\ny.txt"), "xy.txt"}};
    for (const auto& n : names)
        EXPECT_EQ(safeDragFileName(n.given), n.safe) << n.given.toStdString();

    QTemporaryDir folder;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QList<DraggableFile> files{
        DraggableFile::png("red", image),
        DraggableFile::jpeg("red", image, 0.9),
        DraggableFile::withData("../escape.txt", "text/plain", {}, [] { return QByteArray("x"); }),
        DraggableFile::withData("nothing.bin", "application/octet-stream", {}, [] { return std::nullopt; }),
    };
    const PreparedDrag prepared = prepareDragFiles(files, folder.path());
    ASSERT_EQ(prepared.paths.size(), 3);
    for (const QString& path : prepared.paths)
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder.path()).absolutePath());
    EXPECT_EQ(QImage(prepared.paths[0]).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(prepared.paths[1].endsWith("red.jpg"));
    ASSERT_EQ(prepared.failures.size(), 1);
    EXPECT_EQ(prepared.failures[0].domain, "MultiFileDrag");
    EXPECT_EQ(prepared.failures[0].code, -1);
    EXPECT_TRUE(prepared.failures[0].description.endsWith("nothing.bin"));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("nothing.bin")));
}

TEST(GlassEffect, AppearanceIsInheritedAndTheShapeIsTheHitArea)
{
    QWidget root;
    QWidget middle(&root);
    QWidget leaf(&middle);
    EXPECT_EQ(liquidGlassAppearance(&leaf), LiquidGlassAppearance::regular);
    setLiquidGlassAppearance(&middle, LiquidGlassAppearance::clear);
    EXPECT_EQ(liquidGlassAppearance(&leaf), LiquidGlassAppearance::clear);
    EXPECT_EQ(liquidGlassAppearance(&root), LiquidGlassAppearance::regular);

    leaf.resize(100, 100);
    root.show();
    LiquidGlassEffect effect(&leaf, GlassShape::circle());
    EXPECT_FALSE(effect.hasGlass()) << "this system offers no glass";
    EXPECT_TRUE(leaf.mask().contains(QPoint(50, 50)));
    EXPECT_FALSE(leaf.mask().contains(QPoint(2, 2))) << "corners outside the circle are not the widget's";
    leaf.resize(200, 100);
    EXPECT_TRUE(leaf.mask().contains(QPoint(100, 50)));
    EXPECT_FALSE(leaf.mask().contains(QPoint(10, 50)));
}

} // namespace
} // namespace velmor

namespace velmor {
namespace {

bool feed(TrackpadSwipeView& view, QPoint pixelDelta, Qt::ScrollPhase phase)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), pixelDelta, pixelDelta * 2, Qt::NoButton, Qt::NoModifier,
                      phase, false);
    return view.handleWheel(&event);
}

TEST(TrackpadSwipeViews, MouseWheelsScrollAsUsualAndSwipesArriveLater)
{
    TrackpadSwipeView view(new QWidget());
    int rights = 0;
    view.onSwipeRight = [&] { ++rights; };

    QWheelEvent mouseWheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    EXPECT_FALSE(view.handleWheel(&mouseWheel)) << "no pixel deltas: a mouse wheel";

    view.isSwipeEnabled = false;
    EXPECT_FALSE(feed(view, {}, Qt::ScrollBegin));
    view.isSwipeEnabled = true;

    EXPECT_TRUE(feed(view, {}, Qt::ScrollBegin));
    EXPECT_TRUE(feed(view, {40, 0}, Qt::ScrollUpdate));
    EXPECT_TRUE(feed(view, {40, 0}, Qt::ScrollUpdate));
    EXPECT_TRUE(feed(view, {}, Qt::ScrollEnd));
    EXPECT_EQ(rights, 0) << "never inside event handling";
    EXPECT_TRUE(test::LoopbackServer::waitUntil([&] { return rights == 1; }, 1000));

    EXPECT_TRUE(feed(view, {80, 0}, Qt::ScrollMomentum));
    test::LoopbackServer::waitUntil([] { return false; }, 30);
    EXPECT_EQ(rights, 1);
}

TEST(FileDrags, ClicksStillReachTheViewBeneath)
{
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("open"), &window);
    button->setGeometry(0, 0, 100, 40);
    MultiFileDragOverlay overlay(button, [] { return QList<DraggableFile>{}; });
    window.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks, 1);
}

TEST(AuxiliaryWindows, CentredOnTheScreenOrOnAFallbackRectangle)
{
    EXPECT_EQ(AuxiliaryWindow::centredRect({600, 700}, QRect(0, 30, 1440, 870), {1200, 800}), QRect(420, 115, 600, 700));
    EXPECT_EQ(AuxiliaryWindow::centredRect({600, 700}, std::nullopt, {1200, 800}), QRect(300, 50, 600, 700));
    EXPECT_EQ(AuxiliaryWindow::centredRect({1280, 820}, std::nullopt, {1440, 900}), QRect(80, 40, 1280, 820));
}

} // namespace
} // namespace velmor
