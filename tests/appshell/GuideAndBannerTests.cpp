#include "app/shell/FeatureGuideOverlay.h"
#include "app/shell/GuideManager.h"
#include "app/shell/MacBanner.h"
#include "support/LoopbackServer.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using test::LoopbackServer;

TEST(FeatureGuide, StepsFollowTheWindowWidth)
{
    GuideManager guide;
    guide.setGeometrySize({1000, 700});
    guide.configureSteps();
    ASSERT_EQ(guide.steps().size(), 3u);
    EXPECT_TRUE(guide.isShowing());
    EXPECT_EQ(guide.steps()[0].highlightFrame, QRectF(0, 10, 50, 50));
    EXPECT_EQ(guide.steps()[0].position, QPointF(150, 120));
    EXPECT_EQ(guide.steps()[1].highlightFrame, QRectF(280, 0, 150, 50));
    EXPECT_EQ(guide.steps()[2].highlightFrame, QRectF(410, 0, 50, 50));
    EXPECT_EQ(guide.steps()[1].position, QPointF(500, 120));
    EXPECT_EQ(guide.steps()[2].position, QPointF(500, 120));
}

TEST(FeatureGuide, NextOnTheLastStepHidesAndRewinds)
{
    GuideManager guide;
    guide.setGeometrySize({800, 600});
    guide.configureSteps();
    guide.nextStep();
    guide.nextStep();
    EXPECT_EQ(guide.currentStep()->title, "New Chat");
    guide.nextStep();
    EXPECT_FALSE(guide.isShowing());
    EXPECT_EQ(guide.currentStepIndex(), 0);

    // Restarting mid-tour makes fresh steps and returns to the first.
    guide.configureSteps();
    const QUuid firstID = guide.steps()[0].id;
    guide.nextStep();
    guide.configureSteps();
    EXPECT_EQ(guide.currentStepIndex(), 0);
    EXPECT_NE(guide.steps()[0].id, firstID);
}

TEST(FeatureGuide, AnEmptyTourShowsNothing)
{
    QWidget host;
    host.resize(600, 400);
    GuideManager guide;
    FeatureGuideOverlay overlay(&guide, &host);
    host.show();
    guide.setShowing(true);
    EXPECT_FALSE(guide.currentStep().has_value());
    EXPECT_FALSE(overlay.isVisible());
    guide.nextStep();
    EXPECT_FALSE(guide.isShowing());

    guide.setGeometrySize({600, 400});
    guide.configureSteps();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.geometry(), host.rect()) << "covers the window and takes its clicks";
    EXPECT_EQ(overlay.card()->x() + overlay.card()->width() / 2, 150);
    for (int i = 0; i < 3; ++i)
        overlay.nextButton()->click();
    EXPECT_FALSE(overlay.isVisible());
}

TEST(FeatureGuide, HoleIsLeftOutOfTheFill)
{
    const QPainterPath path = holeShapePath(QRectF(0, 0, 200, 100), QRectF(50, 20, 40, 40), 8);
    EXPECT_TRUE(path.contains(QPointF(10, 10)));
    EXPECT_FALSE(path.contains(QPointF(70, 40)));
}

TEST(Banners, CloseThemselvesOnlyWithAPositiveDuration)
{
    QWidget host;
    host.resize(1000, 600);
    host.show();
    for (const double duration : {0.0, -1.0}) {
        MacBanner banner(&host, QStringLiteral("Welcome to Velmor"), duration, MacBanner::Style::notification);
        banner.setPresented(true);
        EXPECT_FALSE(banner.isAutoDismissScheduled()) << duration;
        LoopbackServer::waitUntil([] { return false; }, 80);
        EXPECT_TRUE(banner.isPresented()) << duration;
        banner.closeButton()->click();
        EXPECT_FALSE(banner.isPresented()) << duration;
    }

    MacBanner banner(&host, QStringLiteral("Welcome to Velmor"), 0.05, MacBanner::Style::notification);
    QSignalSpy changes(&banner, &MacBanner::isPresentedChanged);
    banner.setPresented(true);
    EXPECT_TRUE(LoopbackServer::waitUntil([&] { return !banner.isPresented(); }, 2000));
    EXPECT_EQ(changes.size(), 2);
    // Each appearance schedules its own close.
    banner.setPresented(true);
    EXPECT_TRUE(banner.isAutoDismissScheduled());
}

TEST(Banners, NotificationCardSitsTopRightAndCutsLongTextToThreeLines)
{
    EXPECT_EQ(MacBanner::notificationGeometry(1000, 40), QRect(670, 20, 320, 40));
    EXPECT_EQ(MacBanner::notificationGeometry(1000, 40).center().x() + 1, 830) << "centre at x 830";

    QWidget host;
    host.resize(1000, 600);
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    MacBanner banner(&host, longText, 3, MacBanner::Style::notification);
    banner.setPresented(true);
    const QStringList lines = banner.shownText().split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), MacBanner::maxMessageLines);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(banner.geometry().width(), 320);

    const QFont font;
    EXPECT_EQ(elideToLines(QStringLiteral("short"), font, 200, 3), "short");
}

} // namespace
} // namespace velmor
