/*
 * Makes the browse button of a path field pick a folder instead of a file.
 */
#include "prefs/DirectoryFieldEditor.h"

namespace prefs {

QString DirectoryFieldEditor::changePressed() {
    return chooseFromDialog(true);
}

} // namespace prefs
