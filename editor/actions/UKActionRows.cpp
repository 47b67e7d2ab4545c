// The rows of the main window's action list, by category in the order of the menus.
#include "editor/actions/UKActionList.h"

namespace {

// The modifier constants are typed as Qt::KeyboardModifiers, so they can be joined with | and stay
// a set of modifiers until a key is added. The first key turns the set into a QKeyCombination, the
// type of TKActionRow::ShortCut, which is why the key stands last, as in Ctrl | Num |
// Qt::Key_Plus. A key without modifiers, such as Delete or Space, is wrapped in QKeyCombination
// directly.
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
// The keypad flag is part of the combination: Ctrl | Num | Qt::Key_0 and Ctrl | Qt::Key_0 are
// different shortcuts. Dropping Num from a row would move its command to another key, not merely
// loosen the match.
constexpr Qt::KeyboardModifiers Num = Qt::KeypadModifier;

}  // namespace

// The table is plain data; TKActionList::Add turns a row into a QAction. Name becomes the object
// name and the key for Find, SetExecute and SetUpdate, matched exactly and with case, so
// "ActSplit" is not found as "actSplit". A handler given for an unknown name trips an assert in
// debug builds and is dropped otherwise, so renaming a row means renaming it in those calls too.
// Names have to be unique: with a repeated one, both actions would stay in the list but Find would
// return only the one added last. A row without an execute handler gives a disabled action.
const std::vector<TKActionRow>& EditorActionRows() {
  // Most rows are positional, so their values follow the field order of TKActionRow; a field
  // inserted in the middle would shift them. For example, "actClickProject3" has {} for no
  // shortcut, then Tag 3, GroupIndex 9876 and Checkable true, while "actMoveUp" stops after Tag 2
  // and keeps the defaults for the rest. Submenu rows name their fields to skip those between.
  // With Submenu set, Add connects no run handler, and UpdateActions enables the action by what
  // its menu offers. Shortcuts need to stay distinct, since Qt treats one shared by two enabled
  // actions as ambiguous. In a caption, && shows a single ampersand.
  static const std::vector<TKActionRow> rows = {
      // File
      {"actNewProject", "New Blank", "File", Ctrl | Qt::Key_N},
      {"actNewSR", "New Screen Recording", "File", Ctrl | Qt::Key_R},
      {"actNewVideo", "New Video", "File", Ctrl | Qt::Key_Q},
      {"actOpenProject", "Open", "File", Ctrl | Qt::Key_O},
      {.Name = "actOpenRecent", .Caption = "Open Recent", .Category = "File", .Submenu = true},
      {"actSaveProject", "Save", "File", Ctrl | Qt::Key_S},
      {"actSaveAs", "Save As", "File"},
      {"actClose", "Close", "File", Ctrl | Qt::Key_W},
      {"actCloseAll", "Close All", "File"},
      {"actExit", "Exit", "File"},
      {"actRecent", "actRecent", "Open Recent"},
      // Projects: one per tab slot
      {"actClickProject", "project1", "Projects", {}, 1, 9876, true},
      {"actClickProject2", "project2", "Projects", {}, 2, 9876, true},
      {"actClickProject3", "project3", "Projects", {}, 3, 9876, true},
      {"actClickProject4", "project4", "Projects", {}, 4, 9876, true},
      {"actClickProject5", "project5", "Projects", {}, 5, 9876, true},
      // Edit
      {"actUndo", "Undo", "Edit", Ctrl | Qt::Key_Z},
      {"actRedo", "Redo", "Edit", Ctrl | Qt::Key_Y},
      {"actCut", "Cut", "Edit", Ctrl | Qt::Key_X},
      {"actCopy", "Copy", "Edit", Ctrl | Qt::Key_C},
      {"actPaste", "Paste", "Edit", Ctrl | Qt::Key_V},
      {"actDelete", "Delete", "Edit", QKeyCombination(Qt::Key_Delete)},
      {"actTiming", "Timing", "Edit", Ctrl | Qt::Key_D},
      {"actSelectAll", "Select All", "Edit", Ctrl | Qt::Key_A},
      {.Name = "actMove", .Caption = "Move", .Category = "Edit", .Submenu = true},
      {.Name = "actAlign", .Caption = "Align", .Category = "Edit", .Submenu = true},
      {.Name = "actArrange", .Caption = "Arrange", .Category = "Edit", .Submenu = true},
      {"actCopyProperties", "Copy Properties", "Edit"},
      {"actPasteProperties", "Paste Properties", "Edit"},
      {"actAddAnimation", "Add Animation", "Edit"},
      {"actDeleteAnimation", "Delete Animation", "Edit"},
      {"actSeparate", "Separate Audio and Video", "Edit"},
      {"ActSplit", "Split", "Edit", Ctrl | Qt::Key_T},
      {"actSplitAndFreeze", "Split && Freeze", "Edit", Ctrl | Qt::Key_F},
      {"actSplitAll", "Split All", "Edit"},
      {.Name = "actTrim", .Caption = "Trim", .Category = "Edit", .Submenu = true},
      {"actPreferences", "Preferences", "Edit"},
      {"actSelectionStart", "Set Selection Start", "Edit"},
      {"actSelectionEnd", "Set Selection End", "Edit"},
      {"actSelectionDeselect", "Deselect", "Edit"},
      {"actDeleteSelection", "Delete Selection", "Edit"},
      {"actRippleDeleteSelection", "Ripple Delete Selection", "Edit"},
      // Trim
      {"actTrimFront", "Trim Front", "Trim"},
      {"actTrimEnd", "Trim End", "Trim"},
      {"actTrimFrontProject", "Trim Front (project)", "Trim"},
      {"actTrimEndProject", "Trim End (project)", "Trim"},
      // Align
      {"actAlignLeft", "Left", "Align"},
      {"actAlignCenter", "Center", "Align"},
      {"actAlignRight", "Right", "Align"},
      {"actAlignTop", "Top", "Align"},
      {"actAlignMiddle", "Middle", "Align"},
      {"actAlignBotttom", "Bottom", "Align"},
      {"actAlignToSelection", "Align to Selection", "Align", {}, 0, 0, true},
      // Move: one handler reads the tag
      {"actMoveLeft", "Left", "Move", Ctrl | Qt::Key_Left, 0},
      {"actMoveRight", "Right", "Move", Ctrl | Qt::Key_Right, 1},
      {"actMoveUp", "Up", "Move", Ctrl | Qt::Key_Up, 2},
      {"actMoveDown", "Down", "Move", Ctrl | Qt::Key_Down, 3},
      // Arrange
      {"actBringToFront", "Bring To Front", "Arrange"},
      {"actBringForward", "Bring Forward", "Arrange"},
      {"actSendBackward", "Send Backward", "Arrange"},
      {"actSendToBack", "Send To Back", "Arrange"},
      // Insert
      {"actaddScreenRecording", "Screen Recording", "Insert"},
      {"actAddImage", "Import Image File", "Insert"},
      {"actAddVideo", "Import Video File", "Insert"},
      {"actAddAudio", "Import Audio File", "Insert"},
      {"actAddShape", "Shape", "Insert"},
      {"actAddText", "Text", "Insert"},
      {"actAddSketch", "Sketch Animation", "Insert"},
      {"actaddKeystroke", "Keystroke", "Insert"},
      {"actaddBlur", "Video Effect", "Insert"},
      {"actAddZoomArea", "Zoom Area", "Insert"},
      {"actaddTransition", "Video Transition", "Insert"},
      {"actAddTTS", "Text-To-Speech", "Insert"},
      {"actAddMicRecord", "Voice-Over", "Insert"},
      {"actAddVideoAction", "Video Action", "Insert"},
      {"actAddClosedCaption", "Closed Caption", "Insert"},
      {"actImportCaptions", "Import Captions", "Insert"},
      // Playback
      {"actPlay", "Play", "Playback", QKeyCombination(Qt::Key_Space)},
      {"actPlaySelection", "Play Timeline Selection", "Playback", Shift | Qt::Key_Space},
      {"actReplay", "Replay", "Playback", Ctrl | Qt::Key_Space},
      {"actGoToFirstFrame", "Skip to Beginning", "Playback", Ctrl | Qt::Key_Home},
      {"actGoToPreviousFrame", "Previous Frame", "Playback"},
      {"actGoToNextFrame", "Next Frame", "Playback"},
      {"actGoToLastFrame", "Skip to End", "Playback", Ctrl | Qt::Key_End},
      {"actMuteSound", "Mute Sound", "Playback", {}, 0, 0, true},
      // Export
      {"actExport", "Export Project", "Export", Ctrl | Qt::Key_E},
      {"actExportSelection", "Export Timeline Selection", "Export", Ctrl | Qt::AltModifier | Qt::Key_E},
      {"actExportFrame", "Export Frame", "Export"},
      {"actExportCaptions", "Export Captions", "Export"},
      // View: the zoom keys are those of the numeric keypad
      {"actCanvasZoomIn", "Canvas Zoom In", "View", Ctrl | Num | Qt::Key_Plus},
      {"actCanvasZoomout", "Canvas Zoom Out", "View", Ctrl | Num | Qt::Key_Minus},
      {"actCanvasZoom100", "Canvas Zoom to 100%", "View", Ctrl | Num | Qt::Key_0},
      {"actTimelineZoomIn", "Timeline Zoom In", "View", Shift | Num | Qt::Key_Plus},
      {"actTimelineZoomOut", "Timeline Zoom Out", "View", Shift | Num | Qt::Key_Minus},
      {"actGroupedProperties", "Grouped Properties", "View", {}, 0, 0, true},
      {"actFloatingInspector", "Floating Inspector", "View", {}, 0, 0, true},
      // Help
      {"actOnlineHelp", "Online Help", "Help"},
      {"acthowto", "How-To", "Help"},
      {"actLiveChat", "Live Chat", "Help"},
      {"actAbout", "About", "Help"},
      // Without category: the easing drop-down and the start page's item buttons
      {.Name = "actSetAnimationEasing", .Caption = "Easing Function", .Submenu = true},
      {"actPlayItem", "Play Item"},
      {"actEditItem", "Edit Item"},
      {"actDeleteItem", "Delete Item"},
  };
  // The static vector is built on the first call and never changed afterwards, so every call
  // returns the same object, and references to its rows stay valid until static objects are
  // destroyed at exit.
  return rows;
}
