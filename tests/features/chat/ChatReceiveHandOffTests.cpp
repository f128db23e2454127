// What the receiving side hands on after it has something: a loaded thread's model to the model
// choice, a new chat's last choice, and favourites that arrived without their content.
#include "ChatSendTestSupport.h"

#include "features/chat/runtime/ChatThreadSupplementalRuntime.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::test;

namespace {

Model catalogueModel(const QString& id)
{
    Model model;
    model.modelID = id;
    model.name = id + "-name";
    model.provider = "openai";
    return model;
}

std::function<QCoro::Task<std::optional<Model>>(std::optional<QString>)> catalogue(QStringList* asked)
{
    return [asked](std::optional<QString> id) -> QCoro::Task<std::optional<Model>> {
        *asked << id.value_or("<default>");
        co_return catalogueModel(id.value_or("m-default"));
    };
}

ConversationThreadMessage storedMessage(const QString& threadID, const QString& id, const QString& text,
                                        std::optional<QString> model = std::nullopt)
{
    ConversationThreadMessage message;
    message.id = id;
    message.threadID = ConversationThreadID(threadID);
    message.sender = ConversationThreadMessageSender::assistant;
    message.modelID = model;
    message.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
    if (!text.isEmpty()) {
        ConversationThreadContentPart part;
        part.text = text;
        message.content = {part};
    }
    return message;
}

Message favouriteWithout(const QString& threadID, const QString& messageID)
{
    Message message;
    message.id = messageID;
    message.messageID = messageID;
    message.threadID = threadID;
    message.isFavorite = true;
    return message;
}

} // namespace

TEST(ChatReceiveHandOffTest, ALoadedThreadHandsOnItsLastModelAndANewChatRestoresTheLastChoice)
{
    SendFixture f;
    QStringList asked;
    f.chat->modelLookup = catalogue(&asked);
    f.repository->conversation = [](const QString& id) {
        ThreadConversationSnapshot snapshot = snapshotOf(id);
        snapshot.messages.messages = {storedMessage(id, "a1", "first", QString("m-old")),
                                      storedMessage(id, "a2", "second", QString("m-last"))};
        return snapshot;
    };
    f.chat->loadThread("t1", false, true);
    waitUntil([&] { return f.chat->selectedModel()->modelID == "m-last"; });
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-last");
    EXPECT_EQ(asked, QStringList{"m-last"}) << "only the last message's model is asked for";

    f.chat->startNewChat();
    waitUntil([&] { return f.chat->selectedModel()->modelID == "m-default"; });
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-default") << "nothing stored: the default";
    EXPECT_EQ(f.defaults.string(ChatViewModel::lastModelIDKey), "m-default");

    f.defaults.setString(ChatViewModel::lastModelIDKey, "m-chosen");
    f.chat->startNewChat();
    waitUntil([&] { return f.chat->selectedModel()->modelID == "m-chosen"; });
    EXPECT_EQ(f.chat->selectedModel()->modelID, "m-chosen");
}

TEST(ChatReceiveHandOffTest, AFavouriteWithoutContentIsFilledInOncePerMessage)
{
    SendFixture f;
    int loads = 0;
    f.repository->conversation = [&](const QString& id) {
        ++loads;
        ThreadConversationSnapshot snapshot = snapshotOf(id);
        snapshot.messages.messages = {storedMessage(id, "m2", "from the service")};
        return snapshot;
    };

    // The chat's own copy is enough.
    Thread open;
    open.threadID = "t1";
    Message local = favouriteWithout("t1", "m1");
    ContentPart text(ContentPart::ContentType::text);
    text.text = "the chat's copy";
    local.content = {text};
    open.messages = QList<Message>{local};
    f.chat->setThread(open);
    f.chat->setFavoriteMessages({favouriteWithout("t1", "m1"), favouriteWithout("t2", "m2")});
    f.chat->hydrateFavoriteMessageIfNeeded(f.chat->favoriteMessages().at(0));
    ASSERT_FALSE(f.chat->favoriteMessages().at(0).content.isEmpty());
    EXPECT_EQ(f.chat->favoriteMessages().at(0).content.first().text, "the chat's copy");
    EXPECT_EQ(loads, 0);

    // No copy: the thread module, asked once while a request runs.
    f.repository->conversationHold.isOpen = false;
    f.chat->hydrateFavoriteMessageIfNeeded(f.chat->favoriteMessages().at(1));
    f.chat->hydrateFavoriteMessageIfNeeded(f.chat->favoriteMessages().at(1));
    f.repository->conversationHold.open();
    waitUntil([&] { return !f.chat->favoriteMessages().at(1).content.isEmpty(); });
    ASSERT_FALSE(f.chat->favoriteMessages().at(1).content.isEmpty());
    EXPECT_EQ(f.chat->favoriteMessages().at(1).content.first().text, "from the service");
    EXPECT_TRUE(f.chat->favoriteMessages().at(1).isFavorite) << "the favourite's own state stays";
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(ChatThreadSupplementalRuntime::runtime(f.chat.get())->favoriteHydrationTasks.isEmpty());

    // An entry with visible content, or one a blank text only, is judged by what it shows.
    Message blank = favouriteWithout("t3", "m3");
    ContentPart spaces(ContentPart::ContentType::text);
    spaces.text = "  ";
    spaces.wrapper = "";
    blank.content = {spaces};
    EXPECT_TRUE(ChatViewModel::favoriteMessageNeedsHydration(blank));
    blank.content.append(ContentPart(ContentPart::ContentType::image_url));
    EXPECT_FALSE(ChatViewModel::favoriteMessageNeedsHydration(blank));

    f.chat->setFavoriteMessageBusyKeys({"t1|m1"});
    EXPECT_TRUE(f.chat->isFavoriteBusy(favouriteWithout(" t1 ", "m1")));
    EXPECT_FALSE(f.chat->isFavoriteBusy(favouriteWithout("t2", "m2")));
}
