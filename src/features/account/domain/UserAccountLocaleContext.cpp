#include "features/account/domain/UserAccountLocaleContext.h"

#include <QLocale>
#include <QTimeZone>

namespace velmor {

UserAccountLocaleContext UserAccountLocaleContext::from(const QLocale& locale, const QTimeZone& zone)
{
    UserAccountLocaleContext context;
    const QLocale::Language language = locale.language();
    if (language != QLocale::AnyLanguage && language != QLocale::C) {
        const QString code = QLocale::languageToCode(language);
        if (!code.isEmpty())
            context.language = code;
    }
    const QLocale::Territory territory = locale.territory();
    if (territory != QLocale::AnyTerritory) {
        const QString code = QLocale::territoryToCode(territory);
        if (!code.isEmpty())
            context.country = code;
    }
    // The zone is always sent; a system without a readable zone counts as UTC.
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArray();
    context.timeZone = zoneID.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(zoneID);
    return context;
}

UserAccountLocaleContext UserAccountLocaleContext::current()
{
    return from(QLocale::system(), QTimeZone::systemTimeZone());
}

} // namespace velmor
