#pragma once

#include "store/SqlText.h"

namespace velmor {

// The reads the thread and model stores rely on, each scoped to one user's rows, written once
// here next to the indexes that serve them (a test checks every plan: no table scan, no sort
// outside an index). Placeholders are bound by the caller.
//
// Messages belong to a user through their thread: every message read joins the thread row by
// `toThread`, so a message without a thread is found by none of them.
struct StoreFetches {
    // :userID. Visible threads, newest update first, then by thread ID.
    static constexpr SqlText threadSummaries {
        "SELECT * FROM ThreadEntity WHERE userID = :userID AND isVisible = 1 "
        "ORDER BY updatedAt DESC, threadID ASC"};
    // :userID, :threadID.
    static constexpr SqlText thread {
        "SELECT * FROM ThreadEntity WHERE userID = :userID AND threadID = :threadID LIMIT 1"};

    // :userID, :threadID, :limit (page size + 1). The newest messages first.
    static constexpr SqlText messagePage {
        "SELECT m.* FROM MessageEntity m JOIN ThreadEntity t ON t.objectID = m.toThread "
        "WHERE t.userID = :userID AND t.threadID = :threadID "
        "ORDER BY m.createdAt DESC, m.messageID DESC LIMIT :limit"};
    // As `messagePage`, older than the cursor :cursorCreatedAt, :cursorMessageID: created
    // earlier, or at the same time with a smaller message ID.
    static constexpr SqlText messagePageBefore {
        "SELECT m.* FROM MessageEntity m JOIN ThreadEntity t ON t.objectID = m.toThread "
        "WHERE t.userID = :userID AND t.threadID = :threadID "
        "AND (m.createdAt, m.messageID) < (:cursorCreatedAt, :cursorMessageID) "
        "ORDER BY m.createdAt DESC, m.messageID DESC LIMIT :limit"};
    // :userID, :threadID, :messageID.
    static constexpr SqlText message {
        "SELECT m.* FROM MessageEntity m JOIN ThreadEntity t ON t.objectID = m.toThread "
        "WHERE t.userID = :userID AND t.threadID = :threadID AND m.messageID = :messageID LIMIT 1"};
    // :userID, :threadID. Every message of the thread, in no particular order.
    static constexpr SqlText threadMessages {
        "SELECT m.* FROM MessageEntity m JOIN ThreadEntity t ON t.objectID = m.toThread "
        "WHERE t.userID = :userID AND t.threadID = :threadID"};

    // :userID.
    static constexpr SqlText modelCatalog {
        "SELECT * FROM ModelCatalogEntity WHERE userID = :userID ORDER BY provider, sortOrder, name"};
    // :userID, :modelID.
    static constexpr SqlText modelCatalogEntry {
        "SELECT * FROM ModelCatalogEntity WHERE userID = :userID AND modelID = :modelID LIMIT 1"};
    // :userID.
    static constexpr SqlText modelConfigs {
        "SELECT * FROM ModelConfigEntity WHERE userID = :userID ORDER BY updatedAt DESC, name ASC"};
    // :userID, :configID.
    static constexpr SqlText modelConfig {
        "SELECT * FROM ModelConfigEntity WHERE userID = :userID AND configID = :configID LIMIT 1"};
    // :userID.
    static constexpr SqlText modelEnablements {
        "SELECT * FROM ModelEnablementEntity WHERE userID = :userID ORDER BY updatedAt DESC"};
    // :userID, :baseModelID.
    static constexpr SqlText modelEnablement {
        "SELECT * FROM ModelEnablementEntity WHERE userID = :userID AND baseModelID = :baseModelID LIMIT 1"};
    // :userID.
    static constexpr SqlText recentSelections {
        "SELECT * FROM ModelRecentSelectionEntity WHERE userID = :userID ORDER BY lastUsedAt DESC"};
    // :userID, :combinationKey.
    static constexpr SqlText recentSelectionByCombination {
        "SELECT * FROM ModelRecentSelectionEntity WHERE userID = :userID AND combinationKey = :combinationKey "
        "ORDER BY lastUsedAt DESC"};
    // :userID, :localID.
    static constexpr SqlText recentSelectionByLocalID {
        "SELECT * FROM ModelRecentSelectionEntity WHERE userID = :userID AND localID = :localID LIMIT 1"};
    // :userID, :scope (the catalogue snapshot's scope is "modelSnapshot").
    static constexpr SqlText syncMetadata {
        "SELECT * FROM ModelSyncMetadataEntity WHERE userID = :userID AND scope = :scope "
        "ORDER BY lastSuccessfulSyncAt DESC LIMIT 1"};
};

} // namespace velmor
