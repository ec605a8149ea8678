#pragma once

class TForm1;

/// Names every edit, memo, list and combo box as assistive technology announces it, and ties each
/// label to the control it stands beside or over.
void nameControls(TForm1& form);
