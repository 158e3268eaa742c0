#pragma once

class QLineEdit;

// A one-line field of a page window: no length limit (QLineEdit cuts at
// 32,767 characters by default), and line breaks that arrive with a paste are
// removed as they come in.
void makeOneLineField(QLineEdit *field);
