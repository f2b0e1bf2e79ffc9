<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>BusyIndicator</name>
    <message>
        <source>Working</source>
        <translation>正在处理</translation>
    </message>
</context>
<context>
    <name>Corvale</name>
    <message>
        <source>Writing “%1”…</source>
        <translation>正在写入“%1”…</translation>
    </message>
    <message>
        <source>Comparing with “%1”…</source>
        <translation>正在与“%1”比较…</translation>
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
        <translation>关闭窗口</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Directory audit</source>
        <translation>文件夹审查</translation>
    </message>
    <message>
        <source>Choose directory…</source>
        <translation>选择文件夹…</translation>
    </message>
    <message>
        <source>Choose directory</source>
        <translation>选择文件夹</translation>
    </message>
    <message>
        <source>Choose a directory to audit</source>
        <translation>选择要审查的文件夹</translation>
    </message>
    <message>
        <source>Audited folder</source>
        <translation>已审查的文件夹</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>审查结果</translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Details of the selected photo</source>
        <translation>所选照片的详细信息</translation>
    </message>
    <message>
        <source>File, findings and digests of the selected item</source>
        <translation>所选条目的文件、发现和摘要</translation>
    </message>
    <message>
        <source>Preview of the selected item</source>
        <translation>所选条目的预览</translation>
    </message>
    <message>
        <source>Positions of the GPS findings</source>
        <translation>GPS 发现的位置</translation>
    </message>
    <message>
        <source>Opens the position in your map application, which may go online to show it. Corvale itself sends nothing.</source>
        <translation>在您的地图应用中打开该位置，地图应用可能会联网以显示它。Corvale 本身不发送任何内容。</translation>
    </message>
    <message>
        <source>Remove from copies</source>
        <translation>从副本中移除</translation>
    </message>
    <message>
        <source>Remove %1 from copies</source>
        <translation>从副本中移除 %1</translation>
    </message>
    <message>
        <source>Keep JPEG</source>
        <translation>保留 JPEG</translation>
    </message>
    <message>
        <source>Copy JPEG photos as JPEG: the same compressed picture, without its metadata. Other photos are copied as PNG.</source>
        <translation>将 JPEG 照片复制为 JPEG：相同的压缩图像，但不含元数据。其他照片复制为 PNG。</translation>
    </message>
    <message>
        <source>Keep format</source>
        <translation>保留格式</translation>
    </message>
    <message>
        <source>Copy every photo in its own format (JPEG, PNG, WebP, HEIC, AVIF): the same coded picture, without its metadata, at about the source&apos;s size.</source>
        <translation>以每张照片自身的格式复制（JPEG、PNG、WebP、HEIC、AVIF）：相同的编码图像，不含元数据，大小与源文件相近。</translation>
    </message>
    <message>
        <source>Creates standard sRGB PNGs. Other metadata and auxiliary images are omitted. Source files stay in place.</source>
        <translation>生成标准 sRGB PNG。其他元数据和辅助图像将被省略。源文件保持原位。</translation>
    </message>
    <message>
        <source>Save verified copies…</source>
        <translation>保存已验证副本…</translation>
    </message>
    <message>
        <source>Write verified copies to a new folder</source>
        <translation>将已验证副本写入新文件夹</translation>
    </message>
    <message>
        <source>Export audit JSON…</source>
        <translation>导出审查 JSON…</translation>
    </message>
    <message>
        <source>Save the audit manifest</source>
        <translation>保存审查清单</translation>
    </message>
    <message>
        <source>Export audit CSV…</source>
        <translation>导出审查 CSV…</translation>
    </message>
    <message>
        <source>Save the audit as CSV</source>
        <translation>将审查保存为 CSV</translation>
    </message>
    <message>
        <source>Compare prior JSON…</source>
        <translation>比较先前的 JSON…</translation>
    </message>
    <message>
        <source>Compare a prior manifest with this audit</source>
        <translation>将先前的清单与本次审查比较</translation>
    </message>
    <message>
        <source>Changes since the prior audit</source>
        <translation>自先前审查以来的变化</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>List the unreadable files and skipped copies</source>
        <translation>列出无法读取的文件和跳过的副本</translation>
    </message>
    <message>
        <source>Show copies</source>
        <translation>显示副本</translation>
    </message>
    <message>
        <source>Open the folder of the verified copies</source>
        <translation>打开已验证副本所在的文件夹</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Stop after the current image</source>
        <translation>在当前图像之后停止</translation>
    </message>
    <message>
        <source>Audit afresh</source>
        <translation>重新审查</translation>
    </message>
    <message>
        <source>Read every photo of this folder again</source>
        <translation>重新读取此文件夹中的每张照片</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>进度</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v / %m</translation>
    </message>
    <message>
        <source>Example photos</source>
        <translation>示例照片</translation>
    </message>
    <message>
        <source>Audit stopped. The previous results stay: %1</source>
        <translation>审查已停止。保留先前的结果：%1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>Results of the previous audit, shown until the new one is done</source>
        <translation>先前审查的结果，新的审查完成前一直显示</translation>
    </message>
    <message>
        <source>Open in map</source>
        <translation>在地图中打开</translation>
    </message>
    <message>
        <source>Unreadable files and skipped copies</source>
        <translation>无法读取的文件和跳过的副本</translation>
    </message>
    <message numerus="yes">
        <source>Showing all %n</source>
        <translation>
            <numerusform>显示全部 %n 张照片</numerusform>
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
        <translation>逗号分隔值 (*.csv)</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder to audit.</source>
        <translation>“%1”不是文件夹。请选择要审查的文件夹。</translation>
    </message>
    <message>
        <source>There is no folder “%1”. Choose a folder to audit.</source>
        <translation>不存在文件夹“%1”。请选择要审查的文件夹。</translation>
    </message>
    <message>
        <source>“%1” is inside the audited folder “%2”, so its copies would be audited with the photos next time. Choose a folder outside it.</source>
        <translation>“%1”位于已审查的文件夹“%2”中，下次其副本会与照片一起被审查。请选择该文件夹之外的文件夹。</translation>
    </message>
    <message>
        <source>“%1” is not a folder. Choose a folder, or type the name of a new one.</source>
        <translation>“%1”不是文件夹。请选择文件夹，或输入新文件夹的名称。</translation>
    </message>
    <message>
        <source>There is no folder “%1” to make “%2” in.</source>
        <translation>不存在可在其中创建“%2”的文件夹“%1”。</translation>
    </message>
    <message>
        <source>Could not make the folder “%1”: %2.</source>
        <translation>无法创建文件夹“%1”：%2。</translation>
    </message>
    <message>
        <source>Choose a Folder to Audit</source>
        <translation>选择要审查的文件夹</translation>
    </message>
    <message>
        <source>Choose Where to Save Verified Copies</source>
        <translation>选择保存已验证副本的位置</translation>
    </message>
    <message>
        <source>Save Here</source>
        <translation>保存到此处</translation>
    </message>
    <message>
        <source>A new folder “Verified photos …” is made inside the folder you choose.</source>
        <translation>将在您选择的文件夹中创建新文件夹“Verified photos …”。</translation>
    </message>
    <message>
        <source>Stop Copying?</source>
        <translation>停止复制？</translation>
    </message>
    <message>
        <source>Stop writing copies and close?</source>
        <translation>停止写入副本并关闭？</translation>
    </message>
    <message>
        <source>The images not reached yet will have no copy, and the folder will be marked as interrupted.</source>
        <translation>尚未处理的图像将没有副本，该文件夹会被标记为已中断。</translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation>停止并关闭</translation>
    </message>
    <message>
        <source>Continue Copying</source>
        <translation>继续复制</translation>
    </message>
</context>
<context>
    <name>Presentation</name>
    <message>
        <source>No item matched: the manifest looks like one of another folder, or made with another key.</source>
        <translation>没有匹配的条目：该清单似乎属于另一个文件夹，或是用另一个密钥生成的。</translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n 个文件</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept as JPEG</source>
        <translation>
            <numerusform>%n 张保留为 JPEG</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n kept their format</source>
        <translation>
            <numerusform>%n 张保留了原格式</numerusform>
        </translation>
    </message>
    <message>
        <source>these formats are audited only; Corvale cannot rebuild their pictures as copies</source>
        <translation>这些格式仅作审查；Corvale 无法将其图像重建为副本</translation>
    </message>
    <message numerus="yes">
        <source>%n images audited</source>
        <translation>
            <numerusform>已审查 %n 张图像</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unreadable</source>
        <translation>
            <numerusform>%n 个无法读取</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n not audited</source>
        <translation>
            <numerusform>%n 个未审查</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n read in part</source>
        <translation>
            <numerusform>%n 个部分读取</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n unchanged since the last audit</source>
        <translation>
            <numerusform>%n 个自上次审查以来未变</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n verified copies</source>
        <translation>
            <numerusform>%n 个已验证副本</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n 个已跳过</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Interrupted · %1 of %n verified copies</source>
        <translation>
            <numerusform>已中断 · %n 个副本中已验证 %1 个</numerusform>
        </translation>
    </message>
    <message>
        <source>Copying %1 of %2…</source>
        <translation>正在复制第 %1 个，共 %2 个…</translation>
    </message>
    <message numerus="yes">
        <source>%n differences compared by local item ID.</source>
        <translation>
            <numerusform>%n 处差异，按本地条目 ID 比较。</numerusform>
        </translation>
    </message>
    <message>
        <source>Verified</source>
        <translation>已验证</translation>
    </message>
    <message>
        <source>Source SHA-256  %1</source>
        <translation>源文件 SHA-256  %1</translation>
    </message>
    <message>
        <source>Copy SHA-256  %1</source>
        <translation>副本 SHA-256  %1</translation>
    </message>
    <message>
        <source>File  %1</source>
        <translation>文件  %1</translation>
    </message>
    <message>
        <source>Format  %1, audited for its metadata; no copy is made</source>
        <translation>格式  %1，仅审查其元数据；不生成副本</translation>
    </message>
    <message>
        <source>Copy  %1</source>
        <translation>副本  %1</translation>
    </message>
    <message>
        <source>Copy  skipped: %1</source>
        <translation>副本  已跳过：%1</translation>
    </message>
    <message>
        <source>Since the prior manifest: %1</source>
        <translation>自先前清单以来：%1</translation>
    </message>
    <message>
        <source>new, not in it</source>
        <translation>新的，不在其中</translation>
    </message>
    <message>
        <source>%1 removed</source>
        <translation>%1 已移除</translation>
    </message>
    <message>
        <source>%1 added</source>
        <translation>%1 已添加</translation>
    </message>
    <message>
        <source>same fields, different bytes</source>
        <translation>字段相同，字节不同</translation>
    </message>
    <message>
        <source>same photo, new copy</source>
        <translation>同一照片，新副本</translation>
    </message>
    <message>
        <source>no change</source>
        <translation>无变化</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message>
        <source>Showing %1 of %2 · only %3</source>
        <translation>显示 %1 / %2 · 仅 %3</translation>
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
        <translation>未发现任何内容</translation>
    </message>
    <message>
        <source>verified copy</source>
        <translation>已验证副本</translation>
    </message>
    <message>
        <source>no copy: the copy run was stopped before this photo</source>
        <translation>无副本：复制在此照片之前已停止</translation>
    </message>
    <message>
        <source>copy skipped: %1</source>
        <translation>副本已跳过：%1</translation>
    </message>
    <message>
        <source>no copy</source>
        <translation>无副本</translation>
    </message>
    <message>
        <source>%1 written to “%2”.</source>
        <translation>%1 已写入“%2”。</translation>
    </message>
    <message numerus="yes">
        <source>%n photos changed</source>
        <translation>
            <numerusform>%n 张照片有变化</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n with a new copy</source>
        <translation>
            <numerusform>%n 张有新副本</numerusform>
        </translation>
    </message>
    <message>
        <source>The last comparison failed; these lines are from the one before it.</source>
        <translation>上次比较失败；这些行来自再之前的一次。</translation>
    </message>
    <message>
        <source>%1 is no longer in the folder.</source>
        <translation>%1 已不在该文件夹中。</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>无法读取</translation>
    </message>
    <message>
        <source>not audited</source>
        <translation>未审查</translation>
    </message>
    <message>
        <source>read in part</source>
        <translation>部分读取</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>已跳过</translation>
    </message>
    <message>
        <source>No changes to matched items.</source>
        <translation>匹配的条目没有变化。</translation>
    </message>
    <message>
        <source>Example audit</source>
        <translation>示例审查</translation>
    </message>
    <message>
        <source>Audit results</source>
        <translation>审查结果</translation>
    </message>
    <message>
        <source>Reading…</source>
        <translation>正在读取…</translation>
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
        <translation>条目 %1</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>已跳过：%1</translation>
    </message>
    <message>
        <source>The item ID: a keyed digest of the photo&apos;s path below the audited folder, which names the photo in reports without giving its name away. The table shows its first 12 characters; reports, comparisons and the copies&apos; names (Photo-&lt;item ID&gt;.png) use all 24.</source>
        <translation>条目 ID：照片在已审查文件夹下路径的带密钥摘要，用于在报告中指代照片而不泄露其名称。表格显示其前 12 个字符；报告、比较和副本的名称（Photo-&lt;item ID&gt;.png）使用全部 24 个字符。</translation>
    </message>
    <message>
        <source>Item</source>
        <translation>条目</translation>
    </message>
    <message>
        <source>Found</source>
        <translation>发现</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>副本</translation>
    </message>
</context>
<context>
    <name>StatusText</name>
    <message>
        <source>Reading image metadata…</source>
        <translation>正在读取图像元数据…</translation>
    </message>
    <message>
        <source>Writing copies and comparing decoded pixels…</source>
        <translation>正在写入副本并比较解码后的像素…</translation>
    </message>
    <message>
        <source>Choose a destination outside the scanned directory.</source>
        <translation>请选择已审查文件夹之外的目标位置。</translation>
    </message>
    <message>
        <source>Manifest saved.</source>
        <translation>清单已保存。</translation>
    </message>
    <message>
        <source>Stopping after the current image…</source>
        <translation>将在当前图像之后停止…</translation>
    </message>
    <message>
        <source>Audit stopped; the previous results stay.</source>
        <translation>审查已停止；保留先前的结果。</translation>
    </message>
</context>
<context>
    <name>SummaryTile</name>
    <message>
        <source>Show only the photos with %1; again to show all</source>
        <translation>仅显示含 %1 的照片；再次点击显示全部</translation>
    </message>
</context>
</TS>
