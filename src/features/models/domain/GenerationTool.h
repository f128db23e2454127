#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace velmor {

// The image tools a message can ask for, in the order the picker lists them.
enum class ImageGenerationTool { nanoBananaPro, nanoBanana, gptImage, gptImageMini, imagen4 };

// The video tools, in picker order.
enum class VideoGenerationTool { veo31, veo31Fast };

namespace imageGenerationTool {
const QList<ImageGenerationTool>& allCases();
// The tool whose wire identifier is exactly `rawValue` (case-sensitive, untrimmed).
std::optional<ImageGenerationTool> fromRawValue(const QString& rawValue);
QString rawValue(ImageGenerationTool tool);
inline QString id(ImageGenerationTool tool) { return rawValue(tool); }
QString displayName(ImageGenerationTool tool);
// The one-line description, translated where a translation exists.
QString subtitle(ImageGenerationTool tool);
QString iconName(ImageGenerationTool tool);
} // namespace imageGenerationTool

namespace videoGenerationTool {
const QList<VideoGenerationTool>& allCases();
std::optional<VideoGenerationTool> fromRawValue(const QString& rawValue);
QString rawValue(VideoGenerationTool tool);
inline QString id(VideoGenerationTool tool) { return rawValue(tool); }
QString displayName(VideoGenerationTool tool);
QString subtitle(VideoGenerationTool tool);
QString iconName(VideoGenerationTool tool);
} // namespace videoGenerationTool

// The generation tool chosen for the next message, if any.
class GenerationTool {
public:
    enum class Kind { image, video, none };

    static GenerationTool image(ImageGenerationTool tool) { return GenerationTool(Kind::image, tool, {}); }
    static GenerationTool video(VideoGenerationTool tool) { return GenerationTool(Kind::video, {}, tool); }
    static GenerationTool none() { return GenerationTool(Kind::none, {}, {}); }

    Kind kind() const { return m_kind; }
    std::optional<ImageGenerationTool> imageTool() const { return m_kind == Kind::image ? std::optional(m_image) : std::nullopt; }
    std::optional<VideoGenerationTool> videoTool() const { return m_kind == Kind::video ? std::optional(m_video) : std::nullopt; }

    // The carried tool's name; nothing when no tool is chosen, so callers supply their own label.
    std::optional<QString> displayName() const;
    // The carried tool's icon; "wand.and.rays" when no tool is chosen.
    QString iconName() const;

    friend bool operator==(const GenerationTool& a, const GenerationTool& b);

private:
    GenerationTool(Kind kind, ImageGenerationTool image, VideoGenerationTool video)
        : m_kind(kind), m_image(image), m_video(video)
    {
    }

    Kind m_kind;
    ImageGenerationTool m_image = ImageGenerationTool::nanoBananaPro;
    VideoGenerationTool m_video = VideoGenerationTool::veo31;
};

// Feeds the case (none 0, image 1, video 2) and then the carried tool's identifier.
size_t qHash(const GenerationTool& tool, size_t seed = 0);

} // namespace velmor
