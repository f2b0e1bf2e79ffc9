<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>En cours</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>Écriture de «&#xa0;%1&#xa0;»…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>Comparaison avec «&#xa0;%1&#xa0;»…</translation>
    </message>
</context>
<context>
    <name>CorvaleWindow</name>
    <message>
        <source>Corvale</source>
        <translation>Corvale</translation>
    </message>
    <message>
        <source>Close window</source>
        <translation>Fermer la fenêtre</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>Audit de dossier</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>Choisir un dossier…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>Choisir un dossier à auditer</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>Dossier audité</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Résultats de l’audit</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>Afficher dans le gestionnaire de fichiers</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>Détails de la photo sélectionnée</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>Fichier, constats et empreintes de l’élément sélectionné</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>Aperçu de l’élément sélectionné</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>Positions des constats GPS</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>Ouvre la position dans votre application de cartes, qui peut se connecter à Internet pour l’afficher. Corvale lui-même n’envoie rien.</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>Retirer des copies</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>Retirer %1 des copies</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>Garder JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>Copier les photos JPEG en JPEG&#xa0;: la même image compressée, sans ses métadonnées. Les autres photos sont copiées en PNG.</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>Garder le format</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>Copier chaque photo dans son propre format (JPEG, PNG, WebP, HEIC, AVIF)&#xa0;: la même image codée, sans ses métadonnées, à peu près de la taille de la source.</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>Crée des PNG sRGB standard. Les autres métadonnées et images auxiliaires sont omises. Les fichiers sources restent en place.</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>Enregistrer les copies…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>Écrire les copies vérifiées dans un nouveau dossier</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>Exporter en JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>Enregistrer le manifeste de l’audit</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>Exporter en CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>Enregistrer l’audit en CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>Comparer un JSON antérieur…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>Comparer un manifeste antérieur avec cet audit</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>Changements depuis l’audit antérieur</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>Lister les fichiers illisibles et les copies ignorées</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>Afficher les copies</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>Ouvrir le dossier des copies vérifiées</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>Arrêter après l’image en cours</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>Auditer à nouveau</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>Relire chaque photo de ce dossier</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v sur %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>Photos d’exemple</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>Audit arrêté. Les résultats précédents restent&#xa0;: %1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>Résultats de l’audit précédent, affichés jusqu’à la fin du nouveau</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>Ouvrir sur la carte</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>Fichiers illisibles et copies ignorées</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>%n photo affichée, toutes</numerusform>
            <numerusform>Les %n photos affichées</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileDialogs</name>
    <message>
        <source>JSON (*.json)</source>
        <translation>JSON (*.json)</translation>
    </message>
    <message>
        <source>Comma-separated values (*.csv)</source>
        <translation>Valeurs séparées par des virgules (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un dossier. Choisissez un dossier à auditer.</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>Il n’y a pas de dossier «&#xa0;%1&#xa0;». Choisissez un dossier à auditer.</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>«&#xa0;%1&#xa0;» est dans le dossier audité «&#xa0;%2&#xa0;»&#xa0;: ses copies seraient auditées avec les photos la prochaine fois. Choisissez un dossier hors de celui-ci.</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>«&#xa0;%1&#xa0;» n’est pas un dossier. Choisissez un dossier ou tapez le nom d’un nouveau.</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>Il n’y a pas de dossier «&#xa0;%1&#xa0;» où créer «&#xa0;%2&#xa0;».</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>Impossible de créer le dossier «&#xa0;%1&#xa0;»&#xa0;: %2.</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>Choisir un dossier à auditer</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>Choisir où enregistrer les copies vérifiées</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>Enregistrer ici</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>Un nouveau dossier «&#xa0;Verified photos …&#xa0;» est créé dans le dossier choisi.</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>Arrêter la copie&#xa0;?</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>Arrêter l’écriture des copies et fermer&#xa0;?</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>Les images pas encore atteintes n’auront pas de copie, et le dossier sera marqué comme interrompu.</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>Arrêter et fermer</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>Continuer la copie</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>Aucun élément ne correspond&#xa0;: le manifeste semble être celui d’un autre dossier, ou fait avec une autre clé.</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n gardée en JPEG</numerusform>
            <numerusform>%n gardées en JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n a gardé son format</numerusform>
            <numerusform>%n ont gardé leur format</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>ces formats sont seulement audités&#xa0;; Corvale ne peut pas reconstruire leurs images en copies</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>%n image auditée</numerusform>
            <numerusform>%n images auditées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n illisible</numerusform>
            <numerusform>%n illisibles</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n non auditée</numerusform>
            <numerusform>%n non auditées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n lue en partie</numerusform>
            <numerusform>%n lues en partie</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n inchangée depuis le dernier audit</numerusform>
            <numerusform>%n inchangées depuis le dernier audit</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n copie vérifiée</numerusform>
            <numerusform>%n copies vérifiées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n ignorée</numerusform>
            <numerusform>%n ignorées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>Interrompu · %1 copie vérifiée sur %n</numerusform>
            <numerusform>Interrompu · %1 copies vérifiées sur %n</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>Copie %1 sur %2…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n différence, comparée par identifiant local d’élément.</numerusform>
            <numerusform>%n différences, comparées par identifiant local d’élément.</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>Vérifiée</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>Source SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>Copie SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>Fichier  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>Format  %1, audité pour ses métadonnées&#xa0;; aucune copie n’est faite</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>Copie  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>Copie  ignorée&#xa0;: %1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>Depuis le manifeste antérieur&#xa0;: %1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>nouveau, absent du manifeste</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 retiré</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 ajouté</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>mêmes champs, octets différents</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>même photo, nouvelle copie</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>aucun changement</translation>
    </message>
    <message>
        <source>, </source>
        <translation>, </translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>%1 sur %2 affichées · seulement %3</translation>
    </message>
    <message>
        <source>Corvale</source>
        <translation>Corvale</translation>
    </message>
    <message>
        <source>%1 — Corvale</source>
        <translation>%1 — Corvale</translation>
    </message>
    <message>
        <source>nothing found</source>
        <translation>rien trouvé</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>copie vérifiée</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>pas de copie&#xa0;: la copie a été arrêtée avant cette photo</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>copie ignorée&#xa0;: %1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>pas de copie</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 écrit dans «&#xa0;%2&#xa0;».</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n photo modifiée</numerusform>
            <numerusform>%n photos modifiées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n avec une nouvelle copie</numerusform>
            <numerusform>%n avec une nouvelle copie</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>La dernière comparaison a échoué&#xa0;; ces lignes viennent de la précédente.</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 n’est plus dans le dossier.</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>illisible</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>non audité</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>lu en partie</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>ignorée</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>Aucun changement pour les éléments correspondants.</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>Audit d’exemple</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>Résultats de l’audit</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>Lecture…</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>RowsModel</name>
    <message>
        <source>Item %1</source>
        <translation>Élément %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Ignorée&#xa0;: %1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>L’identifiant d’élément&#xa0;: une empreinte à clé du chemin de la photo sous le dossier audité, qui nomme la photo dans les rapports sans révéler son nom. Le tableau en montre les 12 premiers caractères&#xa0;; les rapports, les comparaisons et les noms des copies (Photo-&lt;item ID&gt;.png) utilisent les 24.</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>Élément</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>Trouvé</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copie</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>Lecture des métadonnées des images…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>Écriture des copies et comparaison des pixels décodés…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>Choisissez une destination hors du dossier audité.</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>Manifeste enregistré.</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>Arrêt après l’image en cours…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>Audit arrêté&#xa0;; les résultats précédents restent.</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>N’afficher que les photos avec %1&#xa0;; à nouveau pour tout afficher</translation>
    </message>
</context>
</TS>
