#pragma once

#include "cmn/qt/qcmn/IoProgressDialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

/// Answers the modal dialogs that come up, in order, one step each, so a
/// test can drive code that runs its dialogs itself. Progress windows are
/// left alone unless a step takes them; any other dialog that no step
/// expects is rejected and fails the test.
class ModalScript
{
public:
    /// Takes the modal widget it can answer and returns true; false leaves
    /// it for a later look (it may not be built fully yet).
    using Step = std::function<bool(QWidget* modal)>;

    ModalScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    void then(Step step) { m_steps.push_back(std::move(step)); }

    /// A message box answered with the button of that text; what it said is
    /// kept in titles and texts.
    void box(const QString& button)
    {
        then([this, button](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                return false;
            }
            titles << box->windowTitle();
            texts << box->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text().remove(QLatin1Char('&')) == button) {
                    b->click();
                    return true;
                }
            }
            ADD_FAILURE() << "no button " << qPrintable(button) << " on "
                          << qPrintable(box->text());
            box->reject();
            return true;
        });
    }

    /// A dialog of type T answered by act.
    template <typename T> void dialog(std::function<void(T*)> act)
    {
        then([act](QWidget* modal) {
            auto* dialog = qobject_cast<T*>(modal);
            if (!dialog) {
                return false;
            }
            act(dialog);
            return true;
        });
    }

    bool done() const { return m_steps.empty(); }

    QStringList titles;
    QStringList texts;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last) {
            return;
        }
        if (!m_steps.empty() && m_steps.front()(modal)) {
            m_steps.pop_front();
            m_last = modal;
            m_unexpectedLooks = 0;
            return;
        }
        if (qobject_cast<IoProgressDialog*>(modal)) {
            return;
        }
        ++m_unexpectedLooks;
        // A dialog is built and shown in one go; give it a few looks.
        if (m_unexpectedLooks < 20) {
            return;
        }
        m_unexpectedLooks = 0;
        auto* box = qobject_cast<QMessageBox*>(modal);
        ADD_FAILURE() << "unexpected dialog " << qPrintable(modal->windowTitle()) << " "
                      << qPrintable(box ? box->text() : modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    }

    std::deque<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_unexpectedLooks = 0;
};
