#pragma once
// The messages of the sound layer, Qt events queued to an object: a thread that has news for its
// owner posts a message (number, WParam, LParam) to the owner's receiver object, and the owner reads
// it on its own thread in its event handler, in the order posted. A receiver that is destroyed takes
// its pending messages with it.

#include <QEvent>
#include <QObject>
#include <cstdint>
#include <functional>

class TAudioMessage final : public QEvent {
public:
  TAudioMessage(uint32_t AMsg, intptr_t AWParam, intptr_t ALParam);
  ~TAudioMessage() override;
  // The one event type of all posted messages.
  static QEvent::Type EventType();

  uint32_t Msg;
  intptr_t WParam;
  intptr_t LParam;
};

// Posts to AWindow (any thread may call it); false without a receiver.
bool PostAudioMessage(QObject* AWindow, uint32_t AMsg, intptr_t AWParam, intptr_t ALParam);

// A receiver object on the thread that made it, which hands each posted message to its handler.
// Messages still queued when it is destroyed are dropped with it.
class TAudioMessageWindow final : public QObject {
public:
  using THandler = std::function<void(const TAudioMessage&)>;
  explicit TAudioMessageWindow(THandler AHandler) : FHandler(std::move(AHandler)) {}
  bool event(QEvent* AEvent) override;

private:
  THandler FHandler;
};
