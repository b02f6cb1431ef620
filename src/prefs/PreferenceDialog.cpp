/*
 * Runs the preferences window: a list of the manager's root nodes on the left, the selected node's
 * page with its title, message and error line on the right, and OK and Cancel below. Pages are
 * created the first time their node is shown and kept in a stacked widget; every page state change
 * refreshes the lines and enables OK only while each created page is valid. openAndWait() builds
 * the window once, shows it and runs its own event loop until done() quits it; OK runs performOk()
 * on each created page and saves each changed store once, Cancel runs performCancel().
 */
#include "prefs/PreferenceDialog.h"

#include "prefs/FocusHolder.h"
#include "prefs/MessageLine.h"
#include "prefs/PreferenceManager.h"
#include "prefs/PreferenceNode.h"
#include "prefs/PreferencePage.h"
#include "prefs/PreferenceStore.h"

#include <QEventLoop>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>

namespace prefs {

namespace {

// The least width of a dialog button, in horizontal dialog units.
constexpr int buttonWidthDLUs = 61;

// A sunken horizontal rule between the header, the page area and the button bar.
QFrame* separatorLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

PreferenceDialog::PreferenceDialog(QWidget* parentShell, PreferenceManager& manager)
    : QDialog(parentShell), manager_(manager) {}

PreferenceDialog::~PreferenceDialog() = default;

Qt::WindowFlags PreferenceDialog::getShellStyle() const {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;
}

void PreferenceDialog::create() {
    // openAndWait() and showNode() both call create(), so later calls keep the tree and the pages
    // already built.
    if (created_) {
        return;
    }
    created_ = true;
    setWindowFlags(getShellStyle());
    configureShell();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top, 1);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName("pageTree");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setColumnCount(1);
    // One top-level item per root node, in the same order, so a row index maps straight into
    // rootNodes().
    for (const auto& node : manager_.rootNodes()) {
        auto* item = new QTreeWidgetItem(tree_, QStringList(QString::fromStdString(node->label())));
        item->setIcon(0, node->icon());
    }
    const QAbstractItemView* view = tree_;
    // Example: a longest label 90 pixels wide caps the tree at 130 pixels; labels under 80 pixels
    // give the 120 floor.
    tree_->setMaximumWidth(std::max(view->sizeHintForColumn(0) + 40, 120));
    top->addWidget(tree_);

    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName("pageTitle");
    // Texts are shown as they are, never as markup.
    titleLabel_->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    right->addWidget(titleLabel_);

    // The error line takes the message line's place while it is set. Both
    // keep to the width they are given, however long their text.
    auto* lines = new QHBoxLayout;
    messageLabel_ = new MessageLine(this);
    messageLabel_->setObjectName("pageMessage");
    errorLabel_ = new MessageLine(this);
    errorLabel_->setObjectName("pageError");
    // The label's own palette: its tooltip keeps the tooltip's colours. (A
    // style sheet would do the same, but makes Qt parse it and restyle
    // the label before the first frame.)
    QPalette errorColours = errorLabel_->palette();
    errorColours.setColor(QPalette::WindowText, QColor(0xc0, 0x00, 0x00));
    errorLabel_->setPalette(errorColours);
    errorLabel_->hide();
    lines->addWidget(messageLabel_, 1);
    lines->addWidget(errorLabel_, 1);
    right->addLayout(lines);
    right->addWidget(separatorLine(this));

    pageArea_ = new QStackedWidget(this);
    pageArea_->setObjectName("pageArea");
    // The page area starts at minimumPageSize_ and only grows as larger pages are created.
    pageArea_->setMinimumSize(minimumPageSize_);
    emptyPage_ = new QWidget(pageArea_);
    emptyPage_->setObjectName("emptyPage");
    pageArea_->addWidget(emptyPage_);
    right->addWidget(pageArea_, 1);

    layout->addWidget(separatorLine(this));
    layout->addWidget(createButtonBar(this));

    // The lambda ignores the items the signal passes; onTreeSelection() reads the current item
    // itself.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { onTreeSelection(); });
    // The filter lets Enter in the tree show the current node instead of pressing the default OK
    // button.
    tree_->installEventFilter(this);
    if (tree_->topLevelItemCount() > 0) {
        // Runs after the connect above, so the first page is built and counted in the page area's
        // size before the window is sized.
        tree_->setCurrentItem(tree_->topLevelItem(0));
    }

    // Fit the window to the screen it opens on.
    adjustSize();
    if (QScreen* screen = this->screen()) {
        // Example: a natural size of 900×1200 on a screen with 1920×1040 free becomes 900×1040,
        // unless the minimum size hint is larger.
        resize(size().boundedTo(screen->availableGeometry().size()).expandedTo(minimumSizeHint()));
    }
}

int PreferenceDialog::openAndWait() {
    create();
    // Cleared before show(), so a done() called while showing is seen and no loop is started.
    closed_ = false;
    // Closing any way other than OK reports Rejected.
    setResult(Rejected);
    // Modal to its parent only: an application-modal window would also block
    // the pop-up menus of windows it does not own (the tray icon's).
    setWindowModality(Qt::WindowModal);
    show();
    if (!closed_) {
        QEventLoop loop;
        loop_ = &loop;
        // A nested loop that done() quits through loop_; the return value is whatever result
        // done() set.
        loop.exec(QEventLoop::DialogExec);
        loop_ = nullptr;
    }
    return result();
}

void PreferenceDialog::closeWindow() {
    // The dialogs open over the window (a folder chooser, a message box)
    // close first, as their Cancel, innermost first: their own loops end
    // and whoever opened them goes on as after a Cancel.
    // (One closed may take others with it.)
    std::vector<QPointer<QDialog>> dialogs;
    // QPointer entries turn null when closing one dialog deletes another, which the loop below
    // checks before each use.
    for (QDialog* dialog : findChildren<QDialog*>()) {
        dialogs.emplace_back(dialog);
    }
    for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog) {
        if (*dialog != nullptr && (*dialog)->isVisible()) {
            // As its close box: a message box answers with its Escape
            // button; one without it closes as rejected.
            (*dialog)->close();
            // A dialog that ignored the close event is still visible and is rejected instead.
            if (*dialog != nullptr && (*dialog)->isVisible()) {
                (*dialog)->reject();
            }
        }
    }
    done(Rejected);
}

void PreferenceDialog::done(int result) {
    // Lets openAndWait() see that the dialog ended even before its loop started.
    closed_ = true;
    QDialog::done(result);
    // loop_ is null when no openAndWait() loop is running, as during show() itself.
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

void PreferenceDialog::setVisible(bool visible) {
    if (!visible && isVisible()) {
        // A button's focus parked in a FocusHolder is remembered as the button, not the holder.
        focusWhenHidden_ = FocusHolder::standsFor(focusWidget());
    } else if (visible && !isVisible() && focusWhenHidden_ != nullptr && isAncestorOf(focusWhenHidden_)) {
        FocusHolder::giveFocus(focusWhenHidden_);
        focusWhenHidden_ = nullptr;
    }
    QDialog::setVisible(visible);
}

void PreferenceDialog::reject() {
    // Escape and the close box reach reject(); going through cancelPressed() lets a page refuse to
    // close.
    cancelPressed();
}

bool PreferenceDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter re-shows the current node, and returning true keeps the key from the default
            // OK button.
            onTreeSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PreferenceDialog::onTreeSelection() {
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) {
        return;
    }
    const auto& nodes = manager_.rootNodes();
    const int index = tree_->indexOfTopLevelItem(item);
    // Skips an item whose row has no matching node.
    if (index >= 0 && index < static_cast<int>(nodes.size())) {
        showNode(*nodes[static_cast<std::size_t>(index)]);
    }
}

void PreferenceDialog::showNode(PreferenceNode& node) {
    create();
    PreferencePage* page = node.page();
    if (page == nullptr) {
        // The page is a child of the page area and is kept by the node, so later visits reuse it.
        page = node.createPage(pageArea_);
        if (page != nullptr) {
            // createdPages() later selects pages by this container, so only pages built here take
            // part in OK and Cancel.
            page->setContainer(this);
            if (page->title().isEmpty()) {
                page->setTitle(QString::fromStdString(node.label()));
            }
            page->createControl();
            pageArea_->addWidget(page);
            // Only the shown page updates the lines, but any page's change re-checks OK, since OK
            // depends on every created page.
            connect(page, &PreferencePage::stateChanged, this, [this, page] {
                if (page == currentPage_) {
                    updateMessage();
                }
                updateButtons();
            });
            // The page area grows to the largest page created so far and never shrinks back.
            pageArea_->setMinimumSize(pageArea_->minimumSize().expandedTo(page->computeSize()));
        }
    }
    currentNode_ = &node;
    currentPage_ = page;
    // A node without a page shows the empty page, with the node's label as the title.
    pageArea_->setCurrentWidget(page != nullptr ? static_cast<QWidget*>(page) : emptyPage_);

    const auto& nodes = manager_.rootNodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].get() == &node && tree_->currentItem() != tree_->topLevelItem(static_cast<int>(i))) {
            // Blocked so that moving the selection to match does not run onTreeSelection() and
            // showNode() again.
            const QSignalBlocker blocker(tree_);
            tree_->setCurrentItem(tree_->topLevelItem(static_cast<int>(i)));
        }
    }
    updateMessage();
    updateButtons();
}

void PreferenceDialog::updateMessage() {
    // Before create() the labels do not exist.
    if (!created_) {
        return;
    }
    QString title;
    QString message;
    QString error;
    if (currentPage_ != nullptr) {
        title = currentPage_->title();
        message = currentPage_->message();
        error = currentPage_->errorMessage();
    } else if (currentNode_ != nullptr) {
        title = QString::fromStdString(currentNode_->label());
    }
    titleLabel_->setText(title);
    messageLabel_->setLine(message);
    errorLabel_->setLine(error);
    // The error line replaces the message line while an error is set.
    errorLabel_->setVisible(!error.isEmpty());
    messageLabel_->setVisible(error.isEmpty());
}

void PreferenceDialog::updateButtons() {
    if (QPushButton* ok = button(OkId)) {
        const auto pages = createdPages();
        // Through FocusHolder, so OK's focus waits in its row while OK is disabled instead of
        // passing to Cancel.
        FocusHolder::setEnabled(
            ok, std::all_of(pages.begin(), pages.end(), [](PreferencePage* p) { return p->isValid(); }));
    }
}

std::vector<PreferencePage*> PreferenceDialog::createdPages() const {
    std::vector<PreferencePage*> pages;
    for (const auto& node : manager_.rootNodes()) {
        PreferencePage* page = node->page();
        // A page whose container is not this dialog is skipped.
        if (page != nullptr && page->container() == this) {
            pages.push_back(page);
        }
    }
    return pages;
}

QPushButton* PreferenceDialog::button(int id) const {
    // A linear search of the created buttons; an unknown id gives null.
    for (const auto& [buttonId, button] : buttons_) {
        if (buttonId == id) {
            return button;
        }
    }
    return nullptr;
}

void PreferenceDialog::okPressed() {
    // Its focus must not pass to Cancel, which a page refusing OK would
    // leave under the next Enter.
    if (QPushButton* ok = button(OkId)) {
        FocusHolder::setEnabled(ok, false);
    }
    const auto pages = createdPages();
    for (PreferencePage* page : pages) {
        // The first page refusing OK stops the rest: pages before it have already stored, the
        // dialog stays open and OK is enabled again by validity alone.
        if (!page->performOk()) {
            setResult(Rejected);
            updateButtons();
            return;
        }
    }
    // Pages usually share one store: save each store once.
    std::vector<PreferenceStore*> saved;
    // Each store is saved at most once, and only when it reports unsaved changes.
    for (PreferencePage* page : pages) {
        PreferenceStore* store = page->preferenceStore();
        if (store != nullptr && store->needsSaving() &&
            std::find(saved.begin(), saved.end(), store) == saved.end()) {
            saved.push_back(store);
            saveStore(*store);
        }
    }
    done(Accepted);
}

void PreferenceDialog::cancelPressed() {
    for (PreferencePage* page : createdPages()) {
        // A page refusing Cancel keeps the dialog open; pages before it have already run
        // performCancel().
        if (!page->performCancel()) {
            return;
        }
    }
    done(Rejected);
}

void PreferenceDialog::saveStore(PreferenceStore& store) {
    try {
        store.save();
    } catch (const std::exception& e) {
        // A failed save is only reported on standard error; the dialog still closes as accepted.
        std::cerr << "Preferences could not be saved: " << e.what() << std::endl;
    }
}

void PreferenceDialog::buttonPressed(int id) {
    // Ids other than OK and Cancel are ignored here.
    if (id == OkId) {
        okPressed();
    } else if (id == CancelId) {
        cancelPressed();
    }
}

QWidget* PreferenceDialog::createButtonBar(QWidget* parent) {
    QWidget* row = createButtonRow(parent);
    // The filler keeps the buttons at the right edge.
    addFiller(row);
    createButtonsForButtonBar(row);
    return row;
}

QWidget* PreferenceDialog::createButtonRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName("buttonBar");
    auto* grid = new QGridLayout(row);
    // Example: with an average character width of 7 and a font height of 16, the 7-unit margins
    // are 13 pixels across and 14 pixels down.
    grid->setContentsMargins(convertHorizontalDLUsToPixels(7), convertVerticalDLUsToPixels(7),
                             convertHorizontalDLUsToPixels(7), convertVerticalDLUsToPixels(7));
    grid->setHorizontalSpacing(convertHorizontalDLUsToPixels(4));
    grid->setVerticalSpacing(convertVerticalDLUsToPixels(4));
    return row;
}

void PreferenceDialog::addFiller(QWidget* buttonRow) {
    if (auto* grid = qobject_cast<QGridLayout*>(buttonRow->layout())) {
        auto* filler = new QLabel(buttonRow);
        filler->setObjectName("buttonBarFiller");
        // The item count is the next free column of row 0, so the filler, added first, stands left
        // of every button.
        const int column = grid->count();
        grid->addWidget(filler, 0, column);
        grid->setColumnStretch(column, 1);
    }
}

void PreferenceDialog::createButtonsForButtonBar(QWidget* buttonRow) {
    createButton(buttonRow, OkId, QStringLiteral("OK"), true)->setObjectName("okButton");
    createButton(buttonRow, CancelId, QStringLiteral("Cancel"), false)->setObjectName("cancelButton");
}

QPushButton* PreferenceDialog::createButton(QWidget* buttonRow, int id, const QString& label,
                                            bool defaultButton) {
    auto* button = new QPushButton(label, buttonRow);
    // A generic name from the id; createButtonsForButtonBar() renames OK and Cancel right after.
    button->setObjectName(QStringLiteral("button%1").arg(id));
    // Example: an average character width of 7 gives (7×61+2)/4 = 107 pixels, unless the label
    // needs more.
    button->setMinimumWidth(
        std::max(convertHorizontalDLUsToPixels(buttonWidthDLUs), button->sizeHint().width()));
    button->setDefault(defaultButton);
    // Enter presses the focused button; elsewhere the default one.
    button->setAutoDefault(true);
    connect(button, &QPushButton::clicked, this, [this, id] { buttonPressed(id); });
    if (auto* grid = qobject_cast<QGridLayout*>(buttonRow->layout())) {
        // Every item of the row stands in a column of its own.
        grid->addWidget(button, 0, grid->count());
    }
    buttons_.emplace_back(id, button);
    return button;
}

int PreferenceDialog::convertHorizontalDLUsToPixels(int dlus) const {
    // Horizontal units are quarters of the average character width, rounded: width 7 and 4 units
    // give (28+2)/4 = 7 pixels.
    return (fontMetrics().averageCharWidth() * dlus + 2) / 4;
}

int PreferenceDialog::convertVerticalDLUsToPixels(int dlus) const {
    // Vertical units are eighths of the font height, rounded: height 16 and 7 units give (112+4)/8
    // = 14 pixels.
    return (fontMetrics().height() * dlus + 4) / 8;
}

} // namespace prefs
