#include "backend/SysConfig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmor;

TEST(SysConfig, PublishesOnlyRealChanges)
{
    SysConfig config;
    EXPECT_EQ(config.geometrySize(), QSizeF(0, 0));
    QSignalSpy spy(&config, &SysConfig::geometrySizeChanged);
    config.setGeometrySize(QSizeF(800, 600));
    config.setGeometrySize(QSizeF(800, 600));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toSizeF(), QSizeF(800, 600));
}
