#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace velmor {

// The name of the file an image was made from travels with the image as one text entry under a
// process-wide key; the attachment code sets it, the upload reads it to name the image.
QString sourceFileNameKey();
std::optional<QString> sourceFileName(const QImage& image);
void setSourceFileName(QImage& image, const QString& fileName);

} // namespace velmor
