// The process-wide legacy-association feature (IKrlApi::SetFeatureValue with
// KrlFeatureType_LegacyAssociate): false until set, read by every adapter object when it
// associates (CKrlAdapter::IsLegacyAssociate).
#pragma once

void SetLegacyAssociateFeature(bool on);
bool LegacyAssociateFeature();
