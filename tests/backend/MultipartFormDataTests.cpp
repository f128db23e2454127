#include "backend/MultipartFormData.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using velmor::MultipartFormData;

TEST(MultipartFormData, BoundaryIsBoundaryDashUpperCaseUUID)
{
    const QString boundary = MultipartFormData().boundary();
    static const QRegularExpression shape(
        QStringLiteral("^Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(shape.match(boundary).hasMatch()) << boundary.toStdString();
    EXPECT_NE(boundary, MultipartFormData().boundary());
}

TEST(MultipartFormData, LaysOutBytesExactly)
{
    struct Case {
        const char* name;
        std::function<void(MultipartFormData&)> fill;
        QByteArray expected;
    };
    const Case cases[] = {
        {"no fields", [](MultipartFormData&) {}, "--B--\r\n"},
        {"one text field: five CRLF lines", [](MultipartFormData& f) { f.appendField("title", "Hello wörld"); },
         "--B\r\n"
         "Content-Disposition: form-data; name=\"title\"\r\n"
         "\r\n"
         "Hello w\xc3\xb6rld\r\n"
         "--B--\r\n"},
        {"file bytes unaltered, CRLF and boundary inside",
         [](MultipartFormData& f) {
             f.appendField("a", "1");
             f.appendFile("file", "notes.txt", "text/plain", QByteArray("x\r\n--B\r\n\0y", 10));
         },
         QByteArray("--B\r\n"
                    "Content-Disposition: form-data; name=\"a\"\r\n"
                    "\r\n"
                    "1\r\n"
                    "--B\r\n"
                    "Content-Disposition: form-data; name=\"file\"; filename=\"notes.txt\"\r\n"
                    "Content-Type: text/plain\r\n"
                    "\r\n")
             + QByteArray("x\r\n--B\r\n\0y", 10) + QByteArray("\r\n--B--\r\n")},
        {"names, file names and the type cannot break out of their places",
         [](MultipartFormData& f) {
             f.appendField("a\"; name=\"b", "v");
             f.appendFile("f\r\nX-Injected: 1", "evil\".txt\n", "text/plain\r\nX-Other: 2", "d");
         },
         "--B\r\n"
         "Content-Disposition: form-data; name=\"a%22; name=%22b\"\r\n"
         "\r\n"
         "v\r\n"
         "--B\r\n"
         "Content-Disposition: form-data; name=\"f%0D%0AX-Injected: 1\"; filename=\"evil%22.txt%0A\"\r\n"
         "Content-Type: text/plain%0D%0AX-Other: 2\r\n"
         "\r\n"
         "d\r\n"
         "--B--\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MultipartFormData form(QStringLiteral("B"));
        c.fill(form);
        EXPECT_EQ(form.build(), c.expected);
        EXPECT_EQ(form.build(), c.expected) << "building again gives the same body";
    }
}

TEST(MultipartFormData, ContentTypeNamesTheBodysBoundary)
{
    MultipartFormData form;
    form.appendField("k", "v");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + form.boundary());
    EXPECT_TRUE(form.build().startsWith("--" + form.boundary().toUtf8() + "\r\n"));
}
