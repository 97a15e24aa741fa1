#pragma once

class FileBrowser;
class QObject;
class ZMultiLineEdit;

// The first widget of a kind in a window's tree (o itself included), depth
// first; null when there is none.
FileBrowser* findBrowser(QObject* o);
ZMultiLineEdit* findField(QObject* o);
