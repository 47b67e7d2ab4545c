/*
 * Carries messages between threads as Qt events of one registered type, from PostAudioMessage to
 * the receiver's handler.
 */
#include "platform/audio/AudioMessage.h"

#include <QCoreApplication>

#include "platform/HandOff.h"

TAudioMessage::TAudioMessage(uint32_t AMsg, intptr_t AWParam, intptr_t ALParam)
    : QEvent(EventType()), Msg(AMsg), WParam(AWParam), LParam(ALParam) {
  // Made on the posting thread, read and freed on the receiver's (platform/HandOff.h).
  HandOffRelease(this);
}

TAudioMessage::~TAudioMessage() { HandOffAcquire(this); }

QEvent::Type TAudioMessage::EventType() {
  // Registered once, on first use; the static's initialisation is safe from several threads.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

bool PostAudioMessage(QObject* AWindow, uint32_t AMsg, intptr_t AWParam, intptr_t ALParam) {
  if (!AWindow) return false;
  // Qt's queue owns the event from here and deletes it after delivery.
  QCoreApplication::postEvent(AWindow, new TAudioMessage(AMsg, AWParam, ALParam));
  return true;
}

bool TAudioMessageWindow::event(QEvent* AEvent) {
  HandOffAcquire(AEvent);
  if (AEvent->type() != TAudioMessage::EventType()) return QObject::event(AEvent);
  // Without a handler the message still counts as handled.
  if (FHandler) FHandler(*static_cast<const TAudioMessage*>(AEvent));
  return true;
}
