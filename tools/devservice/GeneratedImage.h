#pragma once

#include <QByteArray>
#include <QString>

namespace velmor::devservice {

// The picture an image-generation tool "makes": a PNG pattern whose colours follow the prompt, so
// that two prompts give two pictures and the same prompt the same one.
QByteArray generatedImagePng(const QString& prompt, int size = 256);

} // namespace velmor::devservice
