#pragma once

#include <QObject>

/// A ready-made console command target that switches one setting.
class HxConBool : public QObject
{
    Q_OBJECT
public:
    explicit HxConBool(bool value = false, QObject* parent = nullptr);
    bool value() const { return m_value; }

public slots:
    void enabled(bool e);
    void toggle();

private:
    bool m_value;
};
