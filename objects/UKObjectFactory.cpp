/*
 * Connects the document model to the concrete object and property classes, so that the model can
 * build an object from a project and a type. RegisterObjectKinds installs the property models, the
 * object factory, the camera loader and the finisher for interrupted recordings; Create then runs
 * when the model asks its factory for an object.
 */
#include "objects/UKObjectFactory.h"

#include "model/UKProject.h"
#include "model/UKRecordingRecovery.h"
#include "objects/UKAudio.h"
#include "objects/UKAudioTTS.h"
#include "objects/UKBlur.h"
#include "objects/UKCaption.h"
#include "objects/UKImage.h"
#include "objects/UKKeystroke.h"
#include "objects/UKScreenRecorder.h"
#include "objects/UKShape.h"
#include "objects/UKSketch.h"
#include "objects/UKText.h"
#include "objects/UKTransition.h"
#include "objects/UKVideo.h"
#include "objects/UKVideoAction.h"
#include "objects/UKZoomArea.h"
#include "platform/media/MediaSinkWriter.h"
#include "properties/UKPropFactory.h"

namespace {

// Ownership of the new object passes to the caller. The type is handed on to the constructor as
// well, and a new kind needs its own case here before the factory can make it.
std::unique_ptr<TKObject> Create(TKProject* AProject, TKObjectType AObjectType) {
  switch (AObjectType) {
    case otShape: return std::make_unique<TKShape>(AProject, AObjectType);
    case otImage: return std::make_unique<TKImage>(AProject, AObjectType);
    case otVideo: return std::make_unique<TKVideo>(AProject, AObjectType);
    case otScreenRecorder: return std::make_unique<TKScreenRecorder>(AProject, AObjectType);
    case otBlur: return std::make_unique<TKBlur>(AProject, AObjectType);
    case otText: return std::make_unique<TKText>(AProject, AObjectType);
    case otAudio: return std::make_unique<TKAudio>(AProject, AObjectType);
    case otSketch: return std::make_unique<TKSketch>(AProject, AObjectType);
    case otZoomArea: return std::make_unique<TKZoomArea>(AProject, AObjectType);
    case otAudioTTS: return std::make_unique<TKAudioTTS>(AProject, AObjectType);
    case otTransition: return std::make_unique<TKTransition>(AProject, AObjectType);
    case otVideoAction: return std::make_unique<TKVideoAction>(AProject, AObjectType);
    case otKeystroke: return std::make_unique<TKKeystroke>(AProject, AObjectType);
    case otCaption: return std::make_unique<TKCaption>(AProject, AObjectType);
    // A type without a case gives nullptr rather than an exception, so whoever calls the factory
    // has to test for it.
    default: return nullptr;
  }
}

}  // namespace

void RegisterObjectKinds() {
  RegisterPropertyModels();
  SetObjectFactory(&Create);
  RegisterCameraLoader();
  // Recordings a crash cut short were written in fragments; the readers take the usual file.
  SetRecordingFinisher([](const QString& AFileName) { return SUCCEEDED(MFFinishFragmentedFile(AFileName)); });
}
