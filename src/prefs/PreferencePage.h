// The base of every page of a PreferenceDialog: a title, a message and an
// error message that the dialog shows above the page, the page's body, and
// an optional row of buttons below it ("Restore &Defaults" and "&Apply"
// unless switched off, after whatever the page contributes).
//
// The body is built once, by createControl(), when the dialog first shows
// the page.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QPushButton;

namespace prefs {

class PreferenceDialog;
class PreferenceStore;

class PreferencePage : public QWidget {
    Q_OBJECT

public:
    explicit PreferencePage(QString title = {});
    ~PreferencePage() override;

    const QString& title() const noexcept { return title_; }
    void setTitle(const QString& title);

    // An empty text clears the line. While an error message is set the
    // dialog shows it in place of the message.
    const QString& message() const noexcept { return message_; }
    void setMessage(const QString& message);
    const QString& errorMessage() const noexcept { return errorMessage_; }
    void setErrorMessage(const QString& message);

    // A page that is not valid keeps the dialog's OK and its own "&Apply"
    // disabled.
    bool isValid() const noexcept { return valid_; }
    void setValid(bool valid);

    // The page's own store if one was set, else its dialog's; may be null.
    PreferenceStore* preferenceStore() const;
    void setPreferenceStore(PreferenceStore* store) { store_ = store; }

    PreferenceDialog* container() const noexcept { return container_; }
    void setContainer(PreferenceDialog* dialog) { container_ = dialog; }

    // Builds the body and the button row into this widget; once.
    void createControl();
    bool isControlCreated() const noexcept { return controlCreated_; }

    // The size the page asks for: the one set with setSize(), else
    // doComputeSize().
    QSize computeSize() const;
    void setSize(const QSize& size) { size_ = size; }

    // Asked by the dialog's OK: store the values; false keeps the dialog open.
    virtual bool performOk() { return true; }
    // Told by the dialog's Cancel; false keeps the dialog open.
    virtual bool performCancel() { return true; }
    // "Restore &Defaults".
    virtual void performDefaults() {}
    // "&Apply": commits as OK does.
    virtual void performApply() { performOk(); }

    // The page's preferred size; other pages may ask for it.
    virtual QSize doComputeSize() const;

signals:
    // The title, message, error message or validity changed.
    void stateChanged();

protected:
    // The page's body, created on parent (this page).
    virtual QWidget* createContents(QWidget* parent) = 0;
    // Adds the page's own push buttons to the row (its layout is a
    // QHBoxLayout), left of "Restore &Defaults" and "&Apply".
    virtual void contributeButtons(QWidget* buttonRow) { (void)buttonRow; }
    // Called from createContents() to leave out "Restore &Defaults" and "&Apply".
    void noDefaultAndApplyButton() { defaultAndApplyButtons_ = false; }

    QPushButton* defaultsButton() const noexcept { return defaultsButton_; }
    QPushButton* applyButton() const noexcept { return applyButton_; }

private:
    QString title_;
    QString message_;
    QString errorMessage_;
    bool valid_ = true;
    PreferenceStore* store_ = nullptr;
    PreferenceDialog* container_ = nullptr;
    bool controlCreated_ = false;
    bool defaultAndApplyButtons_ = true;
    QWidget* body_ = nullptr;
    QPushButton* defaultsButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QSize size_;
};

} // namespace prefs
