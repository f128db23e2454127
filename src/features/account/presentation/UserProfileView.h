#pragma once

#include "features/account/domain/CurrentUser.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace velmor {

class RemoteImageServiceProtocol;
class UserAccountViewModel;

// The user's avatar (or the initial on a blue square), display name and e-mail address. The
// avatar is fetched only from http and https URLs, without any cache; until it has loaded, and
// whenever it cannot be, the initial is shown.
class ProfileCard : public QWidget {
    Q_OBJECT
public:
    // Without a loader the card makes its own when it first needs one.
    ProfileCard(CurrentUser user, qreal dimension, std::shared_ptr<RemoteImageServiceProtocol> avatarLoader = {},
                QWidget* parent = nullptr);
    ~ProfileCard() override;

    const CurrentUser& user() const { return m_user; }
    void setUser(CurrentUser user);
    bool showsAvatarImage() const;

    // The first non-blank of full name, user name and e-mail, trimmed; else "Guest" for a guest
    // and "User" for anyone else.
    static QString displayName(const CurrentUser& user);
    // The first user-perceived character of the display name, upper-cased.
    static QString initial(const QString& displayName);
    // The avatar URL when it is an http or https URL; nothing for anything else.
    static std::optional<QUrl> avatarURL(const CurrentUser& user);

signals:
    // A fetch of the avatar ended (with an image or without).
    void avatarLoadFinished();

private:
    void refresh();
    static QCoro::Task<> fetchAvatar(QPointer<ProfileCard> self, std::shared_ptr<RemoteImageServiceProtocol> loader,
                                     QUrl url, quint64 generation);

    CurrentUser m_user;
    qreal m_dimension;
    std::shared_ptr<RemoteImageServiceProtocol> m_avatarLoader;
    QWidget* m_avatar;
    QLabel* m_name;
    QLabel* m_secondLine;
    std::optional<QUrl> m_requestedAvatar;
    quint64 m_avatarGeneration = 0;
};

// The name editor: one field, saved through the view model as the full and first name. Back
// (the chevron) and a successful or unchanged save ask to be dismissed (`dismissRequested`).
// Object names: "profileNameField", "profileNameDoneButton", "profileNameBackButton",
// "profileNameError", "profileNameProgress".
class UserProfileNameView : public QWidget {
    Q_OBJECT
public:
    explicit UserProfileNameView(UserAccountViewModel* viewModel, QWidget* parent = nullptr);

    const QString& oldName() const { return m_oldName; }
    QString name() const;
    bool isDoneEnabled() const;

    // Fills the field from the current user and clears the view model's error.
    void loadCurrentName();
    void saveName();

signals:
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    static QCoro::Task<> save(QPointer<UserProfileNameView> self, QPointer<UserAccountViewModel> viewModel,
                              QString name);

    QPointer<UserAccountViewModel> m_viewModel;
    QString m_oldName;
    QLineEdit* m_field;
    QPushButton* m_done;
    QLabel* m_error;
    QWidget* m_progress;
};

// The profile page: loads the current user whenever it comes on screen and shows it as one row
// that opens the name editor. It is its own navigation container: the editor is pushed over the
// page and popped when it asks to be dismissed.
class UserProfileView : public QWidget {
    Q_OBJECT
public:
    enum class Content { progress, user, message };

    explicit UserProfileView(UserAccountViewModel* viewModel,
                             std::shared_ptr<RemoteImageServiceProtocol> avatarLoader = {}, QWidget* parent = nullptr);

    Content content() const { return m_content; }
    ProfileCard* card() const { return m_card; }
    // The editor while it is pushed.
    UserProfileNameView* nameEditor() const { return m_editor; }

    void pushNameEditor();
    void popNameEditor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void loadUser();

    QPointer<UserAccountViewModel> m_viewModel;
    Content m_content = Content::message;
    QStackedLayout* m_navigation;
    QWidget* m_page;
    QWidget* m_progress;
    QWidget* m_row;
    ProfileCard* m_card;
    QLabel* m_message;
    QPointer<UserProfileNameView> m_editor;
};

} // namespace velmor
