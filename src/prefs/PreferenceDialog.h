// A preference dialog: the page tree on the left, the current page on the
// right under its title, message line and error line, and a button row at
// the bottom (OK and Cancel unless a subclass builds its own row).
//
// Pages are created when their node is first shown. OK asks every created
// page to accept its values, in the tree's order, then saves each of their
// stores that holds unsaved changes, once. Cancel and the close box tell the
// created pages of the cancel and store nothing; closeWindow() closes
// without asking the pages at all.
//
// openAndWait() blocks until the dialog is closed. Hiding the dialog does
// not end it (QDialog::exec() would).
#pragma once

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QString>
#include <vector>

class QEventLoop;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace prefs {

class MessageLine;
class PreferenceManager;
class PreferenceNode;
class PreferencePage;
class PreferenceStore;

class PreferenceDialog : public QDialog {
    Q_OBJECT

public:
    // Button ids of the dialog's own buttons.
    static constexpr int OkId = 0;
    static constexpr int CancelId = 1;

    PreferenceDialog(QWidget* parentShell, PreferenceManager& manager);
    ~PreferenceDialog() override;

    PreferenceManager& preferenceManager() const noexcept { return manager_; }

    // The store of every page that has none of its own.
    PreferenceStore* preferenceStore() const noexcept { return store_; }
    void setPreferenceStore(PreferenceStore* store) { store_ = store; }

    void setMinimumPageSize(const QSize& size) { minimumPageSize_ = size; }
    QSize minimumPageSize() const noexcept { return minimumPageSize_; }

    // Builds the window's controls and shows the first node; once.
    void create();
    bool isCreated() const noexcept { return created_; }

    // Creates the controls when needed, shows the window, and runs events
    // until the window is closed (OK, Cancel, the close box, closeWindow()).
    // Returns Accepted after OK, else Rejected.
    int openAndWait();
    // A direct close: no page is asked to accept or told of a cancel. The
    // dialogs open over the window close before it, as their Cancel.
    void closeWindow();
    // True from the window's close until it is shown again.
    bool isClosed() const noexcept { return closed_; }

    // The page now shown; null while the node shown has no page.
    PreferencePage* currentPage() const noexcept { return currentPage_; }
    PreferenceNode* currentNode() const noexcept { return currentNode_; }
    // Shows the node's page, creating it on first use.
    void showNode(PreferenceNode& node);

    // Shows the current page's title and lines again.
    void updateMessage();
    // Enables OK while every created page is valid.
    void updateButtons();

    QPushButton* button(int id) const;

    // The dialog's own handling: OK and Cancel.
    void okPressed();
    void cancelPressed();

    // Answers Escape and the close box the way Cancel does.
    void reject() override;
    // Every close ends here: hides the window and ends openAndWait().
    void done(int result) override;
    // Hidden, the window remembers the control that has its focus (the
    // button a focus holder stands for), which platforms move on meanwhile;
    // shown again, it gives that control the focus before anything hears of
    // the showing.
    void setVisible(bool visible) override;

protected:
    // The window flags: a dialog with title, close box, maximise box and
    // resizable border.
    virtual Qt::WindowFlags getShellStyle() const;
    // Title, icons and the like, once the flags are set.
    virtual void configureShell() {}
    // Builds the row of buttons; by default a filler, then OK and Cancel.
    virtual QWidget* createButtonBar(QWidget* parent);
    // An empty row with a grid layout, margins and spacing in dialog units.
    QWidget* createButtonRow(QWidget* parent);
    // A label in the next column of the row that takes the spare width.
    void addFiller(QWidget* buttonRow);
    // OK (the default button), then Cancel, each in a column of the row.
    void createButtonsForButtonBar(QWidget* buttonRow);
    // A push button with the label in a new column of the row (a
    // QGridLayout) that reports its id to buttonPressed(); at least the
    // dialog's standard button width. Enter presses the focused button,
    // and the default button wherever no button has the focus.
    QPushButton* createButton(QWidget* buttonRow, int id, const QString& label, bool defaultButton);
    // Return and keypad Enter on the page tree open its page, nothing more
    // (they would reach the default button, OK).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // OkId and CancelId; other ids are the subclass's.
    virtual void buttonPressed(int id);
    // Saves a store after OK; by default failures go to standard error and
    // the dialog closes all the same.
    virtual void saveStore(PreferenceStore& store);

    // The dialog's font in dialog units.
    int convertHorizontalDLUsToPixels(int dlus) const;
    int convertVerticalDLUsToPixels(int dlus) const;

private:
    std::vector<PreferencePage*> createdPages() const;
    void onTreeSelection();

    PreferenceManager& manager_;
    PreferenceStore* store_ = nullptr;
    QSize minimumPageSize_{400, 400};
    bool created_ = false;
    bool closed_ = false;
    QEventLoop* loop_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    MessageLine* messageLabel_ = nullptr;
    MessageLine* errorLabel_ = nullptr;
    QStackedWidget* pageArea_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    PreferencePage* currentPage_ = nullptr;
    PreferenceNode* currentNode_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> buttons_;
    // The control that had the focus when the window was hidden.
    QPointer<QWidget> focusWhenHidden_;
};

} // namespace prefs
