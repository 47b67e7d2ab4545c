#pragma once
// What the HTML5 page data reads of the interactivity and video-action models, which live above
// this folder: each model implements the interface, so the document model never names its class.

#include <QString>
#include <cstdint>

// What happens at a click or a video action. The codes go into the page unchanged: a click area
// has 0 stop, 1 continue; a video action 0 none, 1 stop; both 2 go to MarkerCode, 3 open URL.
class IKActionModel {
public:
  virtual ~IKActionModel() = default;
  virtual int32_t Action() const = 0;
  virtual QString URL() const = 0;
  // Where the URL opens: 0 the current window, 1 a new window, 2 the parent window.
  virtual int32_t Window() const = 0;
  // 0 the beginning, object type × 1000 + object id, 1000000 the end.
  virtual int32_t MarkerCode() const = 0;
};

class IKInteractivityModel : public IKActionModel {
public:
  // 0 the default pointer, 1 the hand pointer.
  virtual int32_t HandCursor() const = 0;
  // 0 left click, 1 right click, 2 double click.
  virtual int32_t Event() const = 0;
};
