#pragma once
// What the program's entry installs of the panel: the property pages of the main window. Kept
// apart from the pages' own header, which brings the document model along.

class IKPropertyPages;

// The program's one set of property pages.
IKPropertyPages& ProgramPropertyPages();
