#pragma once
// How much of a model's context a thread fills, per sender, by a fixed heuristic (the client
// does not tokenise): runs of letters and digits count one token per four characters, every
// CJK character, punctuation mark, symbol or emoji one token, blanks nothing.
//
// `make` and `estimateMessageTokens` take the chat's message type (features/messages): any
// type with `sender` (user / assistant / other) and `content`, a list of parts with `type()`,
// `text` and `wrapper`.
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace velmor {

qsizetype estimateTokenCount(const QString& text);
bool containsCJKScalar(const QString& text);
/// True when `test` is false for some scalar (tested in order, stopping there).
bool containsScalarNotMatching(const QString& text, const std::function<bool(char32_t)>& test);

/// The trimmed wrapper when not blank, else the trimmed text (absent: empty).
QString tokenCountedText(const std::optional<QString>& text, const std::optional<QString>& wrapper);

template <typename MessageT>
qsizetype estimateMessageTokens(const MessageT& message)
{
    qsizetype total = 0;
    for (const auto& part : message.content) {
        if (part.type() != std::decay_t<decltype(part)>::ContentType::text)
            continue;
        const QString text = tokenCountedText(part.text, part.wrapper);
        if (!text.isEmpty())
            total += estimateTokenCount(text);
    }
    return total;
}

struct ThreadContextTokenSummary {
    qsizetype systemTokens = 0;
    qsizetype userTokens = 0;
    qsizetype assistantTokens = 0;

    template <typename MessageList>
    static ThreadContextTokenSummary make(const MessageList& messages)
    {
        ThreadContextTokenSummary summary;
        for (const auto& message : messages) {
            using Sender = decltype(message.sender);
            const qsizetype tokens = estimateMessageTokens(message);
            if (message.sender == Sender::user)
                summary.userTokens += tokens;
            else if (message.sender == Sender::assistant)
                summary.assistantTokens += tokens;
            else
                summary.systemTokens += tokens;
        }
        return summary;
    }

    bool operator==(const ThreadContextTokenSummary&) const = default;
};

/// Progress of one thread's estimate in the chat view model.
struct ThreadContextTokenLoadState {
    struct Idle { bool operator==(const Idle&) const = default; };
    struct Loading { bool operator==(const Loading&) const = default; };
    struct Failed {
        QString message;
        bool operator==(const Failed&) const = default;
    };
    std::variant<Idle, Loading, ThreadContextTokenSummary, Failed> value;

    static ThreadContextTokenLoadState idle() { return {Idle{}}; }
    static ThreadContextTokenLoadState loading() { return {Loading{}}; }
    static ThreadContextTokenLoadState loaded(ThreadContextTokenSummary summary) { return {summary}; }
    static ThreadContextTokenLoadState failed(QString message) { return {Failed{std::move(message)}}; }
    bool operator==(const ThreadContextTokenLoadState&) const = default;
};

} // namespace velmor
