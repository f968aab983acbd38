#pragma once

#include <QState>
#include <QString>
#include <QStringList>

/// A named state that writes its entries and exits to the state log, when
/// one is installed: prefix " Enter: " or " Leave: " and the path of names
/// from the outermost enclosing HxState, joined by "->". Only the transfer
/// state machine uses it, and nothing in the program starts that.
class HxState : public QState
{
    Q_OBJECT
public:
    explicit HxState(const QString& name = QString(), QState* parent = nullptr);

    /// Where the lines go; null (the default) writes none. Not owned.
    static void installStateLog(QStringList* log);

    const QString& name() const { return m_name; }
    QString path() const;

public slots:
    void setName(QString name);
    void setPrefix(QString prefix);

protected:
    void onEntry(QEvent* event) override;
    void onExit(QEvent* event) override;

private:
    void writeLog(const char* what) const;

    QString m_name;
    QString m_prefix;
};
