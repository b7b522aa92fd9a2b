// The steps that create and release the device objects: the DirectDraw
// object (both paths), the Direct3D object, the device with its format
// table and the depth buffer (the Direct3D path).
#pragma once

int CreateDirectDrawObject(void);
int CreateDirect3DObject(void);
int CreateDirect3DDevice(void);
int CreateDepthBuffer(void);
// Logs that the device runs without programmable shaders.
void LogShaderUse(void);
// Releases the device objects of the Direct3D path (not the DirectDraw
// object and the module); each pointer is null afterwards.
void ReleaseDirect3DObjects(void);
int ChooseTextureFormats(void);
