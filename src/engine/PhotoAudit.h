#pragma once

// The engine's whole interface: stateless operations on images, digests and reports. Each layer
// declares its own part (README.md names the layers); this header gathers them for the
// application, the command line and the tests, and no layer of the engine includes it.

#include "copies/Copies.h"
#include "crypto/Digest.h"
#include "intake/FindingText.h"
#include "intake/Intake.h"
#include "records/AuditRow.h"
#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/Field.h"
#include "records/FieldSet.h"
#include "records/Input.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"
#include "reports/Reports.h"
