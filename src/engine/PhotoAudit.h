#pragma once

// The engine's whole interface: stateless operations on images, digests and reports, and the two
// long runs over a folder. Each layer declares its own part (README.md names the layers); this
// header gathers them for the application, the command line and the tests, and no layer of the
// engine includes it. The window and the command line include nothing of the engine but this
// (tools/Fence.cmake holds them to it), so what they need of a layer is gathered here.
//
// Namespaces follow the layers: the records and this interface are PhotoAudit itself; what a
// layer keeps to itself and to the layers above it lives in the layer's own namespace
// (PhotoAudit::Compression, Formats, Heif, Provenance, Intake, Copies, Reports, Runs, Files,
// Threads, Text), so a qualified name says which folder it comes from.

#include "Limits.h"
#include "copies/Copies.h"
#include "crypto/Digest.h"
#include "files/Descriptor.h"
#include "intake/FindingText.h"
#include "intake/Intake.h"
#include "records/AuditRow.h"
#include "records/Bytes.h"
#include "records/ContentType.h"
#include "records/Field.h"
#include "records/FieldSet.h"
#include "records/Input.h"
#include "records/Item.h"
#include "records/PhotoFault.h"
#include "records/Properties.h"
#include "records/Rows.h"
#include "reports/Merge.h"
#include "reports/ReportFiles.h"
#include "reports/Reports.h"
#include "runs/Enumeration.h"
#include "runs/Runs.h"
#include "text/Sentence.h"
#include "text/Unicode.h"
#include "threads/Cores.h"
