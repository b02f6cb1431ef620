/*
 * Builds the program's main window on the preference dialog and keeps the single process-wide
 * pointer to it: the constructor sets it, and the destructor clears it only while it still names
 * this window. The shell gets its style, title and icons, and the button row gets three extra
 * buttons whose ids buttonPressed sends to the settings module. Message calls land on whichever
 * page is current. Saving the settings module's own store goes through that module; any other
 * store goes through the dialog.
 */
#include "markdown/window/MainWindow.h"

#include "markdown/config/Config.h"
#include "markdown/config/ImageManager.h"
#include "prefs/PreferencePage.h"

#include <QIcon>
#include <QPushButton>

namespace markdown::window {

namespace {

MainWindow* mainWindow = nullptr;

const QIcon& image(const char* name) {
    return config::ImageManager::instance().get(name);
}

} // namespace

MainWindow::MainWindow(QWidget* parentShell, prefs::PreferenceManager& manager)
    : prefs::PreferenceDialog(parentShell, manager), parentShell_(parentShell) {
    // A later window replaces an earlier one here; the earlier one's destructor then leaves the
    // pointer alone.
    mainWindow = this;
}

MainWindow::~MainWindow() {
    // A destroyed window must not stay reachable.
    if (mainWindow == this) {
        mainWindow = nullptr;
    }
}

MainWindow* MainWindow::instance() noexcept {
    return mainWindow;
}

Qt::WindowFlags MainWindow::getShellStyle() const {
    // The dialog's style always holds the maximise box: flipping it removes it.
    return (prefs::PreferenceDialog::getShellStyle() | Qt::WindowMinimizeButtonHint) ^
           Qt::WindowMaximizeButtonHint;
}

void MainWindow::configureShell() {
    prefs::PreferenceDialog::configureShell();
    setWindowTitle(QString::fromStdString(config::windowTitle()));
    setWindowIcon(windowIcons());
}

QIcon MainWindow::windowIcons() {
    QIcon icons;
    // Each size that either image offers becomes its own pixmap, so the icon holds the sizes of
    // both files.
    for (const char* name : {"soft32.ico", "soft32.png"}) {
        const QIcon& icon = config::ImageManager::instance().get(name);
        for (const QSize& size : icon.availableSizes()) {
            icons.addPixmap(icon.pixmap(size));
        }
    }
    return icons;
}

void MainWindow::setMessage(const QString& text) {
    if (prefs::PreferencePage* page = currentPage()) {
        page->setMessage(text);
    }
    updateMessage();
}

void MainWindow::setErrorMessage(const QString& text) {
    if (prefs::PreferencePage* page = currentPage()) {
        page->setErrorMessage(text);
    }
    updateMessage();
}

QWidget* MainWindow::createButtonBar(QWidget* parent) {
    struct Extra {
        int id;
        const char* label;
        const char* image;
        const char* name;
    };
    static constexpr Extra extras[] = {
        {HomeId, "Home    ", "home16.png", "homeButton"},
        {HowToId, "How to   ", "ie16.png", "howToButton"},
        {SyntaxId, "&Syntax    ", "fontXGeneric16.png", "syntaxButton"},
    };
    QWidget* row = createButtonRow(parent);
    for (const Extra& extra : extras) {
        // The id given here is what buttonPressed receives on a click.
        QPushButton* button = createButton(row, extra.id, QString::fromUtf8(extra.label), false);
        button->setObjectName(extra.name);
        button->setIcon(image(extra.image));
    }
    // The filler takes the spare width: these three stay at the left edge,
    // OK and Cancel go to the right edge.
    addFiller(row);
    createButtonsForButtonBar(row);
    return row;
}

void MainWindow::buttonPressed(int id) {
    switch (id) {
    case HomeId:
        config::config().openHome();
        break;
    case HowToId:
        config::config().openHowTo();
        break;
    case SyntaxId:
        config::config().showSyntax();
        break;
    default:
        // Any other id gets the dialog's own handling.
        prefs::PreferenceDialog::buttonPressed(id);
        break;
    }
}

void MainWindow::saveStore(prefs::PreferenceStore& store) {
    // The settings module reports its own failures ("config. save catch ...").
    if (&store == &config::config().getStore()) {
        config::config().save();
    } else {
        prefs::PreferenceDialog::saveStore(store);
    }
}

} // namespace markdown::window
