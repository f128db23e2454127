#include "backend/Endpoints.h"

#include <gtest/gtest.h>

using velmor::parseEndpointURL;

TEST(Endpoints, ConfiguredTextsFormAbsoluteURLsOfTheirSchemes)
{
    const QStringList http{QStringLiteral("https"), QStringLiteral("http")};
    const QStringList ws{QStringLiteral("wss"), QStringLiteral("ws")};
    struct Case {
        const char* text;
        const QStringList& schemes;
        bool valid;
    };
    const Case cases[] = {
        {"https://api.velmor.app", http, true},
        {"http://127.0.0.1:8080", http, true},
        {"wss://api.velmor.app", ws, true},
        {"wss://api.velmor.app", http, false},
        {"api.velmor.app", http, false},
        {"https://", http, false},
        {"", http, false},
        {"https://exa mple.com", http, false},
        {"file:///etc/passwd", http, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseEndpointURL(QString::fromUtf8(c.text), c.schemes).has_value(), c.valid);
    }
}

TEST(Endpoints, BuildConfigurationNamesOneHostForBoth)
{
    const QUrl api = velmor::apiBaseURL();
    const QUrl socket = velmor::webSocketBaseURL();
    EXPECT_TRUE(api.scheme() == u"https" || api.scheme() == u"http");
    EXPECT_TRUE(socket.scheme() == u"wss" || socket.scheme() == u"ws");
    EXPECT_EQ(api.host(), socket.host());
    EXPECT_EQ(&velmor::apiBaseURL(), &velmor::apiBaseURL()) << "made once";
}
