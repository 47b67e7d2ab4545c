#pragma once
// Tests of the document model with the real property models and object kinds registered, the
// settings that decide default lengths, and an empty clipboard.

#include "TestSupport.h"
#include "foundation/UKClipboard.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "model/UKProject.h"
#include "objects/UKObjectFactory.h"
#include "platform/Xml.h"

class TModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterObjectKinds();
    Settings = TKSettings{};
    Settings.DefaultObjectDuration = 5;
    Settings.DefaultAnimationDuration = 500;
    Settings.DefaultTransitionDuration = 500;
    AppClipboard.Clear();
  }
  void TearDown() override { AppClipboard.Clear(); }
};

// An element and everything below it as one text with attributes in name order, so documents can
// be compared whatever order the XML layer keeps attributes in.
QString CanonicalXml(const TXmlNode& ANode);

// Saves ANode's document to text and parses it again, as a file would.
TXmlNode Reparse(TXmlDocument& ADocument, const TXmlDocument& ASource);
