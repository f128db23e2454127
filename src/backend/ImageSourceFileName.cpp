#include "backend/ImageSourceFileName.h"

namespace velmor {

QString sourceFileNameKey()
{
    return QStringLiteral("velmor.sourceFileName");
}

std::optional<QString> sourceFileName(const QImage& image)
{
    const QString value = image.text(sourceFileNameKey());
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

void setSourceFileName(QImage& image, const QString& fileName)
{
    image.setText(sourceFileNameKey(), fileName);
}

} // namespace velmor
