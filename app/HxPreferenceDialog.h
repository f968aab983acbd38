#pragma once

#include <QDialog>
#include <QPointer>

class QListWidget;
class QListWidgetItem;
class QStackedWidget;

/// The preferences: a list of pages beside the page shown. The one page is
/// the MIDI page; nothing is stored.
class HxPreferenceDialog : public QDialog
{
    Q_OBJECT
public:
    HxPreferenceDialog(QWidget* owner, QWidget* parent);

    QListWidget* pageList() const { return m_contents; }
    QStackedWidget* pages() const { return m_pages; }

public slots:
    void changePage(QListWidgetItem* current, QListWidgetItem* previous);

private:
    void createIcons();

    QListWidget* m_contents;
    QStackedWidget* m_pages;
    QPointer<QWidget> m_owner;
};
