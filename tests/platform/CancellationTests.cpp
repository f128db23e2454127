#include "platform/Cancellation.h"

#include <gtest/gtest.h>

using namespace velmor::platform;

TEST(Cancellation, TokensSeeTheirSourcesCancellationOnce)
{
    CancellationToken never;
    EXPECT_FALSE(never.isCancelled());
    EXPECT_FALSE(never.canBeCancelled());
    QObject context;
    EXPECT_FALSE(never.onCancelled(&context, [] {}));

    CancellationSource source;
    const CancellationToken token = source.token();
    int calls = 0;
    token.onCancelled(&context, [&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    source.cancel();
    source.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(source.token().isCancelled());
    EXPECT_EQ(calls, 1);
}
