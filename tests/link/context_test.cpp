#include "tarvex.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

// Callers read the line-open and acknowledge-pause fields at fixed bytes of the context.
TEST(LinkContext, CallersFindTheirFieldsAtFixedBytes) {
    EXPECT_EQ(sizeof(TarvexContext), 256u);
    EXPECT_EQ(offsetof(TarvexContext, lineOpen), 0u);
    EXPECT_EQ(offsetof(TarvexContext, ackPause), 33u);
}

TEST(LinkContext, InitAndDoneOnAZeroedContext) {
    TarvexContext ctx;
    std::memset(&ctx, 0, sizeof ctx);
    ASSERT_NE(Tarvex_Init(&ctx), 0);
    EXPECT_EQ(ctx.lineOpen, 0);
    EXPECT_NE(Tarvex_Done(&ctx), 0);
    EXPECT_EQ(Tarvex_Init(nullptr), 0);
}
