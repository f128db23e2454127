#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace velmor::platform {

// A store of small secrets, one item per service and account (a generic-password item).
// Operations are synchronous and report no errors: a failed read reads as an absent item.
class SecretStore : public QObject {
    Q_OBJECT
public:
    explicit SecretStore(QObject* parent = nullptr) : QObject(parent) {}
    ~SecretStore() override = default;

    // The item's bytes, or nothing when there is no item or it cannot be read.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Creates or replaces the item; whether the item now holds `data`.
    virtual bool write(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Deletes the item; deleting an absent item is fine.
    virtual void remove(const QString& service, const QString& account) = 0;

    // Whether what is written outlives this run of the program.
    virtual bool isPersistent() const { return true; }

signals:
    // The store stopped (false) or started (true) keeping its items beyond this run.
    void persistenceChanged(bool persistent);
};

} // namespace velmor::platform
