#include "features/account/presentation/UserProfileView.h"

#include "backend/RemoteImageService.h"
#include "features/account/domain/UserProfile.h"
#include "features/account/presentation/AccountStyle.h"
#include "features/account/presentation/AccountSymbol.h"
#include "features/account/presentation/ActivityIndicator.h"
#include "features/account/presentation/UserAccountViewModel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace velmor {

namespace {

using TextStyle = AccountStyle::TextStyle;

// The square avatar: the image scaled to fill, or the initial on the system blue; both in a
// rounded rectangle of radius 10.
class AvatarView : public QWidget {
public:
    AvatarView(int side, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setInitial(const QString& initial)
    {
        m_initial = initial;
        update();
    }
    void setImage(std::optional<QImage> image)
    {
        m_image = std::move(image);
        update();
    }
    bool hasImage() const { return m_image.has_value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        if (m_image) {
            painter.setClipPath(clip);
            const QImage scaled = m_image->scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                                  Qt::SmoothTransformation);
            const QRect source((scaled.width() - width() * devicePixelRatioF()) / 2,
                               (scaled.height() - height() * devicePixelRatioF()) / 2, width() * devicePixelRatioF(),
                               height() * devicePixelRatioF());
            painter.drawImage(rect(), scaled, source);
            return;
        }
        painter.fillPath(clip, AccountStyle::systemBlue());
        painter.setPen(Qt::white);
        painter.setFont(AccountStyle::font(TextStyle::callout, font()));
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
    std::optional<QImage> m_image;
};

// The page's one row: no bezel, the whole rectangle takes clicks.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus() && !isDown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::Highlight);
        tint.setAlphaF(isDown() ? 0.15 : 0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, tint);
    }
};

QString trimmedNonEmpty(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// ProfileCard

ProfileCard::ProfileCard(CurrentUser user, qreal dimension, std::shared_ptr<RemoteImageServiceProtocol> avatarLoader,
                         QWidget* parent)
    : QWidget(parent), m_user(std::move(user)), m_dimension(dimension), m_avatarLoader(std::move(avatarLoader))
{
    setObjectName(QStringLiteral("profileCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_avatar = new AvatarView(qRound(dimension), this);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_name = AccountStyle::plainLabel(QString(), TextStyle::headline, this);
    m_name->setObjectName(QStringLiteral("profileDisplayName"));
    m_secondLine = AccountStyle::plainLabel(QString(), TextStyle::caption, this);
    m_secondLine->setObjectName(QStringLiteral("profileSecondLine"));
    column->addWidget(m_name);
    column->addWidget(m_secondLine);
    row->addLayout(column);
    row->addStretch(1);
    refresh();
}

ProfileCard::~ProfileCard() = default;

void ProfileCard::setUser(CurrentUser user)
{
    if (user == m_user)
        return;
    m_user = std::move(user);
    refresh();
}

bool ProfileCard::showsAvatarImage() const
{
    return static_cast<AvatarView*>(m_avatar)->hasImage();
}

QString ProfileCard::displayName(const CurrentUser& user)
{
    for (const auto& candidate : {user.profile.fullName, user.username, user.email}) {
        const QString trimmed = trimmedNonEmpty(candidate);
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return user.role.kind() == UserAccountRole::Kind::guest ? QStringLiteral("Guest") : QStringLiteral("User");
}

QString ProfileCard::initial(const QString& displayName)
{
    if (displayName.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, displayName);
    const qsizetype end = graphemes.toNextBoundary();
    return displayName.left(end > 0 ? end : 1).toUpper();
}

std::optional<QUrl> ProfileCard::avatarURL(const CurrentUser& user)
{
    const auto& text = user.profile.avatarURL;
    if (!text || text->isEmpty())
        return std::nullopt;
    return RemoteImageService::fetchableURL(*text);
}

void ProfileCard::refresh()
{
    const QString name = displayName(m_user);
    m_name->setText(name);
    auto* avatar = static_cast<AvatarView*>(m_avatar);
    avatar->setInitial(initial(name));

    if (m_user.email && !m_user.email->isEmpty()) {
        m_secondLine->setText(*m_user.email);
        AccountStyle::setTextColor(m_secondLine, AccountStyle::labelText(this));
        m_secondLine->show();
    } else if (m_user.role.kind() == UserAccountRole::Kind::guest) {
        m_secondLine->setText(tr("Guest account"));
        AccountStyle::setTextColor(m_secondLine, AccountStyle::secondaryText(this));
        m_secondLine->show();
    } else {
        m_secondLine->clear();
        m_secondLine->hide();
    }

    const std::optional<QUrl> url = avatarURL(m_user);
    if (url == m_requestedAvatar)
        return;
    // Another avatar (or none): drop the old picture and any fetch still under way.
    m_requestedAvatar = url;
    ++m_avatarGeneration;
    avatar->setImage(std::nullopt);
    if (!url)
        return;
    if (!m_avatarLoader)
        m_avatarLoader = std::make_shared<RemoteImageService>();
    fetchAvatar(QPointer<ProfileCard>(this), m_avatarLoader, *url, m_avatarGeneration);
}

QCoro::Task<> ProfileCard::fetchAvatar(QPointer<ProfileCard> self, std::shared_ptr<RemoteImageServiceProtocol> loader,
                                       QUrl url, quint64 generation)
{
    std::optional<QImage> image;
    try {
        image = co_await loader->fetchImage(url.toString(QUrl::FullyEncoded));
    } catch (const std::exception&) {
        // The initial stays; nothing is reported.
    }
    if (!self || self->m_avatarGeneration != generation)
        co_return;
    if (image)
        static_cast<AvatarView*>(self->m_avatar)->setImage(std::move(image));
    emit self->avatarLoadFinished();
}

// UserProfileNameView

UserProfileNameView::UserProfileNameView(UserAccountViewModel* viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("userProfileNameView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* back = new QPushButton(this);
    back->setObjectName(QStringLiteral("profileNameBackButton"));
    back->setFlat(true);
    back->setAutoDefault(false);
    back->setIcon(AccountSymbol::icon(QStringLiteral("chevron.left"), AccountStyle::appSystemGray2(), 16));
    back->setToolTip(tr("Back"));
    connect(back, &QPushButton::clicked, this, &UserProfileNameView::dismissRequested);
    header->addWidget(back);
    header->addStretch(1);
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("profileNameDoneButton"));
    m_done->setFlat(true);
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, &UserProfileNameView::saveName);
    header->addWidget(m_done);
    column->addLayout(header);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("profileNameField"));
    m_field->setPlaceholderText(tr("Enter your name"));
    connect(m_field, &QLineEdit::returnPressed, this, &UserProfileNameView::saveName);
    connect(m_field, &QLineEdit::textChanged, this, &UserProfileNameView::refresh);
    column->addWidget(m_field);

    m_error = AccountStyle::plainLabel(QString(), TextStyle::caption, this);
    m_error->setObjectName(QStringLiteral("profileNameError"));
    m_error->setWordWrap(true);
    AccountStyle::setTextColor(m_error, AccountStyle::systemRed());
    column->addWidget(m_error, 0, Qt::AlignHCenter);

    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("profileNameProgress"));
    auto* progressRow = new QHBoxLayout(m_progress);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(new ActivityIndicator(16, m_progress));
    progressRow->addWidget(AccountStyle::plainLabel(tr("Saving…"), TextStyle::body, m_progress));
    column->addWidget(m_progress, 0, Qt::AlignHCenter);
    column->addStretch(1);

    if (m_viewModel) {
        connect(m_viewModel, &UserAccountViewModel::errorMessageChanged, this, &UserProfileNameView::refresh);
        connect(m_viewModel, &UserAccountViewModel::isUpdatingProfileChanged, this, &UserProfileNameView::refresh);
    }
    refresh();
}

QString UserProfileNameView::name() const
{
    return m_field->text();
}

bool UserProfileNameView::isDoneEnabled() const
{
    return !m_field->text().trimmed().isEmpty() && !(m_viewModel && m_viewModel->isUpdatingProfile());
}

void UserProfileNameView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        loadCurrentName();
}

void UserProfileNameView::loadCurrentName()
{
    QString start;
    if (m_viewModel && m_viewModel->currentUser()) {
        const CurrentUser& user = *m_viewModel->currentUser();
        // The stored full name as it stands, even empty; else the user name.
        if (user.profile.fullName)
            start = *user.profile.fullName;
        else if (user.username)
            start = *user.username;
    }
    m_field->setText(start);
    m_oldName = m_field->text();
    if (m_viewModel)
        m_viewModel->setErrorMessage(std::nullopt);
}

void UserProfileNameView::saveName()
{
    const QString trimmed = m_field->text().trimmed();
    if (trimmed.isEmpty())
        return;
    if (trimmed == m_oldName) {
        emit dismissRequested();
        return;
    }
    save(QPointer<UserProfileNameView>(this), m_viewModel, trimmed);
}

QCoro::Task<> UserProfileNameView::save(QPointer<UserProfileNameView> self, QPointer<UserAccountViewModel> viewModel,
                                        QString name)
{
    if (!viewModel)
        co_return;
    UserProfile profile;
    profile.fullName = name;
    profile.firstName = name;
    co_await viewModel->updateProfile(profile);
    // The save outlives the editor; closing an editor that is already gone does nothing.
    if (self && viewModel && !viewModel->errorMessage())
        emit self->dismissRequested();
}

void UserProfileNameView::refresh()
{
    m_done->setEnabled(isDoneEnabled());
    // Grey while the field is empty; the label colour otherwise, also while disabled.
    const QColor doneColor = m_field->text().isEmpty() ? AccountStyle::appSystemGray2() : AccountStyle::labelText(this);
    m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 4px; }")
                              .arg(doneColor.name(QColor::HexArgb)));

    const std::optional<QString> error = m_viewModel ? m_viewModel->errorMessage() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_progress->setVisible(m_viewModel && m_viewModel->isUpdatingProfile());
}

// UserProfileView

UserProfileView::UserProfileView(UserAccountViewModel* viewModel, std::shared_ptr<RemoteImageServiceProtocol> avatarLoader,
                                 QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(QStringLiteral("userProfileView"));
    m_navigation = new QStackedLayout(this);

    m_page = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(m_page);

    m_progress = new ActivityIndicator(20, m_page);
    m_progress->setObjectName(QStringLiteral("profileProgress"));
    pageLayout->addWidget(m_progress, 0, Qt::AlignHCenter);

    auto* row = new RowButton(m_page);
    m_row = row;
    m_row->setObjectName(QStringLiteral("profileRow"));
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(8, 8, 8, 8);
    m_card = new ProfileCard(CurrentUser{}, 80, std::move(avatarLoader), m_row);
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(m_card, 1);
    auto* chevron = new QLabel(m_row);
    chevron->setPixmap(AccountSymbol::pixmap(QStringLiteral("chevron.right"), AccountStyle::appSystemGray2(), 14,
                                             devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    rowLayout->addWidget(chevron, 0, Qt::AlignVCenter);
    connect(row, &QAbstractButton::clicked, this, &UserProfileView::pushNameEditor);
    pageLayout->addWidget(m_row);

    m_message = AccountStyle::plainLabel(QString(), TextStyle::body, m_page);
    m_message->setObjectName(QStringLiteral("profileMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignHCenter);
    pageLayout->addWidget(m_message);
    pageLayout->addStretch(1);

    m_navigation->addWidget(m_page);

    if (m_viewModel) {
        connect(m_viewModel, &UserAccountViewModel::currentUserChanged, this, &UserProfileView::refresh);
        connect(m_viewModel, &UserAccountViewModel::isLoadingCurrentUserChanged, this, &UserProfileView::refresh);
        connect(m_viewModel, &UserAccountViewModel::errorMessageChanged, this, &UserProfileView::refresh);
    }
    refresh();
}

void UserProfileView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && !m_editor)
        loadUser();
}

void UserProfileView::loadUser()
{
    // The load belongs to the view model: a page that goes away meanwhile leaves it to finish.
    if (m_viewModel)
        m_viewModel->loadCurrentUser();
}

void UserProfileView::pushNameEditor()
{
    if (m_editor || !m_viewModel)
        return;
    auto* editor = new UserProfileNameView(m_viewModel, this);
    connect(editor, &UserProfileNameView::dismissRequested, this, [this, editor] {
        if (m_editor == editor)
            popNameEditor();
    });
    m_editor = editor;
    m_navigation->addWidget(editor);
    m_navigation->setCurrentWidget(editor);
}

void UserProfileView::popNameEditor()
{
    if (!m_editor)
        return;
    UserProfileNameView* editor = m_editor;
    m_editor = nullptr;
    m_navigation->setCurrentWidget(m_page);
    m_navigation->removeWidget(editor);
    editor->deleteLater();
    // The page is on screen again.
    if (isVisible())
        loadUser();
}

void UserProfileView::refresh()
{
    const bool loading = m_viewModel && m_viewModel->isLoadingCurrentUser();
    const std::optional<CurrentUser> user = m_viewModel ? m_viewModel->currentUser() : std::nullopt;
    const std::optional<QString> error = m_viewModel ? m_viewModel->errorMessage() : std::nullopt;

    if (user)
        m_content = Content::user;
    else if (loading)
        m_content = Content::progress;
    else
        m_content = Content::message;

    if (user)
        m_card->setUser(*user);
    m_progress->setVisible(m_content == Content::progress);
    m_row->setVisible(m_content == Content::user);
    m_message->setVisible(m_content == Content::message);
    if (m_content == Content::message) {
        if (error) {
            m_message->setText(*error);
            AccountStyle::setTextColor(m_message, AccountStyle::systemRed());
        } else {
            m_message->setText(tr("No user data."));
            AccountStyle::setTextColor(m_message, AccountStyle::secondaryText(this));
        }
    }
}

} // namespace velmor
