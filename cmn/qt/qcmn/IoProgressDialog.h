#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

/// The window-modal progress dialog that long jobs on the GUI thread drive:
/// exports, URL imports, firmware updates. It records a Cancel for the job to
/// poll; it never stops the job itself.
class IoProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IoProgressDialog(QWidget* parent);

    /// Places the dialog over \a window without belonging to it, for a
    /// dialog made without a parent: the window may go while the dialog's
    /// owner still drives it. Such a dialog blocks the whole application.
    void placeOver(QWidget* window);

public slots:
    void reject() override;
    void setProgress(int v);
    void inc();
    bool cancled();
    void reset();
    void hideProgress(bool h);
    void setMax(int max);
    void setError(QString msg);
    void setMessage(QString msg);
    void setFormat(QString fmt);
    void setNoCancel(bool noCan);
    void useOkButton(bool useOk);
    void setIoHealth(int badnessLvl);
    void setLableText(QString str);
    void setLableImage(QString imgPath);
    void setLableImage(QPixmap pm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void placeUnderParent();

    QFrame* m_frame = nullptr;
    QLabel* m_msgLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_pushButton = nullptr;
    QLabel* m_ioStatusLable = nullptr;
    bool m_cancelled = false;
    // Where the dialog is placed; its owner only when given at construction.
    QPointer<QWidget> m_parent;
};
