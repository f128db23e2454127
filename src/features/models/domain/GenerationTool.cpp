#include "features/models/domain/GenerationTool.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace velmor {

namespace imageGenerationTool {

const QList<ImageGenerationTool>& allCases()
{
    static const QList<ImageGenerationTool> cases {ImageGenerationTool::nanoBananaPro, ImageGenerationTool::nanoBanana,
                                                   ImageGenerationTool::gptImage, ImageGenerationTool::gptImageMini,
                                                   ImageGenerationTool::imagen4};
    return cases;
}

std::optional<ImageGenerationTool> fromRawValue(const QString& value)
{
    for (const ImageGenerationTool tool : allCases()) {
        if (rawValue(tool) == value)
            return tool;
    }
    return std::nullopt;
}

QString rawValue(ImageGenerationTool tool)
{
    switch (tool) {
    case ImageGenerationTool::nanoBananaPro: return QStringLiteral("nano_banana_pro");
    case ImageGenerationTool::nanoBanana: return QStringLiteral("nano_banana");
    case ImageGenerationTool::gptImage: return QStringLiteral("gpt_image");
    case ImageGenerationTool::gptImageMini: return QStringLiteral("gpt_image_mini");
    case ImageGenerationTool::imagen4: return QStringLiteral("imagen4");
    }
    return {};
}

QString displayName(ImageGenerationTool tool)
{
    switch (tool) {
    case ImageGenerationTool::nanoBananaPro: return QStringLiteral("Nano Banana Pro");
    case ImageGenerationTool::nanoBanana: return QStringLiteral("Nano Banana");
    case ImageGenerationTool::gptImage: return QStringLiteral("GPT Image");
    case ImageGenerationTool::gptImageMini: return QStringLiteral("GPT Image Mini");
    case ImageGenerationTool::imagen4: return QStringLiteral("Imagen 4");
    }
    return {};
}

QString subtitle(ImageGenerationTool tool)
{
    switch (tool) {
    case ImageGenerationTool::nanoBananaPro:
        //: 增强的艺术创作能力
        return QCoreApplication::translate("GenerationTool", "Enhanced artistic capabilities");
    case ImageGenerationTool::nanoBanana:
        //: 创意艺术风格
        return QCoreApplication::translate("GenerationTool", "Creative artistic style");
    case ImageGenerationTool::gptImage:
        //: 高质量图像生成
        return QCoreApplication::translate("GenerationTool", "High quality image generation");
    case ImageGenerationTool::gptImageMini:
        //: 快速且轻量的图像生成
        return QCoreApplication::translate("GenerationTool", "Fast, lightweight image generation");
    case ImageGenerationTool::imagen4:
        //: Google 最新的图像模型
        return QCoreApplication::translate("GenerationTool", "Google's latest image model");
    }
    return {};
}

QString iconName(ImageGenerationTool tool)
{
    switch (tool) {
    case ImageGenerationTool::nanoBananaPro: return QStringLiteral("leaf.circle.fill");
    case ImageGenerationTool::nanoBanana: return QStringLiteral("leaf.fill");
    case ImageGenerationTool::gptImage: return QStringLiteral("photo.artframe");
    case ImageGenerationTool::gptImageMini: return QStringLiteral("photo");
    case ImageGenerationTool::imagen4: return QStringLiteral("wand.and.stars");
    }
    return {};
}

} // namespace imageGenerationTool

namespace videoGenerationTool {

const QList<VideoGenerationTool>& allCases()
{
    static const QList<VideoGenerationTool> cases {VideoGenerationTool::veo31, VideoGenerationTool::veo31Fast};
    return cases;
}

std::optional<VideoGenerationTool> fromRawValue(const QString& value)
{
    for (const VideoGenerationTool tool : allCases()) {
        if (rawValue(tool) == value)
            return tool;
    }
    return std::nullopt;
}

QString rawValue(VideoGenerationTool tool)
{
    switch (tool) {
    case VideoGenerationTool::veo31: return QStringLiteral("veo_3.1");
    case VideoGenerationTool::veo31Fast: return QStringLiteral("veo_3.1_fast");
    }
    return {};
}

QString displayName(VideoGenerationTool tool)
{
    switch (tool) {
    case VideoGenerationTool::veo31: return QStringLiteral("Veo 3.1");
    case VideoGenerationTool::veo31Fast: return QStringLiteral("Veo 3.1 Fast");
    }
    return {};
}

QString subtitle(VideoGenerationTool tool)
{
    switch (tool) {
    case VideoGenerationTool::veo31:
        //: Google 的视频模型
        return QCoreApplication::translate("GenerationTool", "Google's video model");
    case VideoGenerationTool::veo31Fast:
        //: 更快速的 Veo 生成
        return QCoreApplication::translate("GenerationTool", "Faster Veo generation");
    }
    return {};
}

QString iconName(VideoGenerationTool tool)
{
    switch (tool) {
    case VideoGenerationTool::veo31: return QStringLiteral("film.stack");
    case VideoGenerationTool::veo31Fast: return QStringLiteral("bolt.fill");
    }
    return {};
}

} // namespace videoGenerationTool

std::optional<QString> GenerationTool::displayName() const
{
    switch (m_kind) {
    case Kind::image: return imageGenerationTool::displayName(m_image);
    case Kind::video: return videoGenerationTool::displayName(m_video);
    case Kind::none: break;
    }
    return std::nullopt;
}

QString GenerationTool::iconName() const
{
    switch (m_kind) {
    case Kind::image: return imageGenerationTool::iconName(m_image);
    case Kind::video: return videoGenerationTool::iconName(m_video);
    case Kind::none: break;
    }
    return QStringLiteral("wand.and.rays");
}

bool operator==(const GenerationTool& a, const GenerationTool& b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case GenerationTool::Kind::image: return a.m_image == b.m_image;
    case GenerationTool::Kind::video: return a.m_video == b.m_video;
    case GenerationTool::Kind::none: return true;
    }
    return false;
}

size_t qHash(const GenerationTool& tool, size_t seed)
{
    QtPrivate::QHashCombine combine;
    switch (tool.kind()) {
    case GenerationTool::Kind::none:
        return combine(seed, 0);
    case GenerationTool::Kind::image:
        return combine(combine(seed, 1), imageGenerationTool::rawValue(*tool.imageTool()));
    case GenerationTool::Kind::video:
        return combine(combine(seed, 2), videoGenerationTool::rawValue(*tool.videoTool()));
    }
    return seed;
}

} // namespace velmor
